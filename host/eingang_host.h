// The host's end of "kontivo/eingang": the application asks for the file the
// program was started with ("initialeDatei"), and the host hands over files that
// arrive later ("dateiGeteilt"), e.g. from a second start.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace host {

// The first file path of the command line (after the program name), made
// absolute; none when there is none. Options (starting with "-") are not paths.
std::optional<QString> ersteDatei(const QStringList& argumente);

class EingangKanal {
public:
    explicit EingangKanal(std::optional<QString> initialeDatei);
    ~EingangKanal();
    EingangKanal(const EingangKanal&) = delete;
    EingangKanal& operator=(const EingangKanal&) = delete;

    // Hands a file to the application ("dateiGeteilt").
    void reicheWeiter(const QString& pfad) const;

private:
    std::optional<QString> initialeDatei_;
};

}  // namespace host
