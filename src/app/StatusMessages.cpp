#include "app/StatusMessages.h"

#include <cstring>

std::string OpenStatusMessage(LinkStatus status, const std::string& strPortName) {
    switch (status.code) {
    case LS_NO_MEMORY:
        return "Brak pamięci";
    case LS_SYSTEM:
        return "Błąd systemowy";
    case LS_NO_RESPONSE:
        return "Brak łączności z urządzeniem";
    case LS_CANCELLED:
        return "Operacja przerwana przez użytkownika";
    case LS_DATA_ERROR:
        return "Błąd transmisji danych";
    case LS_PORT_ERROR:
        return "Brak dostępu do portu szeregowego " + strPortName;
    default:
        return {};
    }
}

std::string LinkStatusMessage(LinkStatus status) {
    switch (status.code) {
    case LS_OK:
    case LS_CANCELLED:
    case LS_CLOSED:
        return {};
    case LS_INTERNAL:
        return "Błąd wewnętrzny";
    case LS_NO_MEMORY:
        return "Brak wolnej pamięci";
    case LS_SYSTEM:
        return "Błąd systemowy";
    case LS_NO_RESPONSE:
        return "Brak komunikacji";
    case LS_PROGRESS:
        return "Operacja trwa";
    case LS_DATA_ERROR:
        return "Błąd danych";
    case LS_PORT_ERROR:
        return "Błąd dostępu do portu szeregowego";
    case LS_NO_DEVICE:
        return "Brak dołączonego urządzenia";
    default:
        return "Status nieznany";
    }
}

namespace {

std::string WithErrorLine(const std::string& strFirstLine, int nError) {
    char description[256];
    const char* pszDescription = strerror_r(nError, description, sizeof description);
    return strFirstLine + ":\r\n" + pszDescription;
}

} // namespace

std::string ConfigSaveMessage(const std::string& strPath, int nError) {
    return WithErrorLine("Nie można zapisać pliku konfiguracji " + strPath, nError);
}

std::string ConfigOpenMessage(const std::string& strPath, int nError) {
    return WithErrorLine("Nie można otworzyć pliku konfiguracji " + strPath, nError);
}
