# Warnings and sanitizers for every target of the project, set once here.
add_compile_options(-Wall -Wextra)
# g++ 12 at -O3 warns about overlapping copies inside "text" + std::string (its bug 105329,
# a false positive); the warning says nothing about this project's code there.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    add_compile_options(-Wno-restrict)
endif()
if(ORVEX_WERROR)
    add_compile_options(-Werror)
endif()

if(ORVEX_SANITIZE)
    add_compile_options(-fsanitize=${ORVEX_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=all)
    add_link_options(-fsanitize=${ORVEX_SANITIZE})
endif()

# A helper that puts a program into build/bin.
function(orvex_program target)
    set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${ORVEX_BIN_DIR})
endfunction()

# A GoogleTest executable registered with CTest, one CTest entry per test case.
# LABEL is one word: "core" tests run under AddressSanitizer, "core-thread" tests also under
# ThreadSanitizer (ctest -L takes a regular expression), "ui" tests only in the plain build.
function(orvex_test target)
    cmake_parse_arguments(ARG "" "LABEL" "SOURCES;LIBS" ${ARGN})
    add_executable(${target} ${ARG_SOURCES})
    target_link_libraries(${target} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
    gtest_discover_tests(${target}
        PROPERTIES LABELS ${ARG_LABEL} TIMEOUT 120
        DISCOVERY_TIMEOUT 60)
endfunction()
