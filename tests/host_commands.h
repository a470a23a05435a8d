#pragma once

// Talks to a running form1_host: sends one command and returns the host's
// answer, the first line on its standard output that starts with `answer`
// (empty after ten seconds without one).

#include <QElapsedTimer>
#include <QProcess>

inline QByteArray AskHost(QProcess& host, const QByteArray& command, const QByteArray& answer) {
    host.write(command + "\n");
    QByteArray line;
    QElapsedTimer elapsed;
    elapsed.start();
    while (!line.startsWith(answer) && elapsed.elapsed() < 10000) {
        if (!host.canReadLine()) host.waitForReadyRead(100);
        if (host.canReadLine()) line = host.readLine().chopped(1);
    }
    return line.startsWith(answer) ? line : QByteArray();
}
