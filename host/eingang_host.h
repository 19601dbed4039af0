// The host's end of "kontivo/eingang": the application asks for the file the
// program was started with ("initialeDatei"), and the host hands over files that
// arrive later ("dateiGeteilt"), e.g. from a second start.
#pragma once

#include <QQueue>
#include <QString>
#include <QStringList>
#include <memory>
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

    // Hands a file to the application ("dateiGeteilt"). One at a time: the next
    // goes once the application has answered for the one before, since each is
    // read and checked whole, and a burst of starts (a hundred files opened at
    // once from a file manager) would otherwise read them all into memory
    // together. A file already waiting is not queued twice.
    void reicheWeiter(const QString& pfad);

private:
    struct Reihe {
        QQueue<QString> wartend;
        bool unterwegs = false;
    };
    static void naechste(const std::shared_ptr<Reihe>& reihe);

    std::optional<QString> initialeDatei_;
    std::shared_ptr<Reihe> reihe_ = std::make_shared<Reihe>();
};

}  // namespace host
