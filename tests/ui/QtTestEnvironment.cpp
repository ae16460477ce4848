// One QApplication on the offscreen platform for every widget test of this executable.

#include <QApplication>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace {

class CQtEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        m_pApp = std::make_unique<QApplication>(m_argc, m_argv);
    }
    void TearDown() override { m_pApp.reset(); }

private:
    int m_argc = 1;
    char m_szName[16] = "orvex-test";
    char* m_argv[2] = {m_szName, nullptr};
    std::unique_ptr<QApplication> m_pApp;
};

[[maybe_unused]] ::testing::Environment* const s_pQtEnvironment =
    ::testing::AddGlobalTestEnvironment(new CQtEnvironment);

} // namespace
