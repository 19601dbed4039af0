// The HTTP peer of the upload tests.
#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <QUrl>

namespace testhilfe {

// The HTTP peer tests/werkzeuge/http_peer.py on 127.0.0.1, storing each request
// it answers in a folder of its own. Stopped when destroyed.
class HttpPeer {
public:
    HttpPeer();
    ~HttpPeer();
    HttpPeer(const HttpPeer&) = delete;
    HttpPeer& operator=(const HttpPeer&) = delete;

    QUrl adresse(const QString& pfad) const;
    int anfragen() const;
    // Head and body of the n-th request, counted from 1.
    QByteArray kopf(int n) const;
    QByteArray koerper(int n) const;

private:
    QTemporaryDir ordner_;
    QProcess prozess_;
    int port_ = 0;
};

}  // namespace testhilfe
