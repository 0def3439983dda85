// One desktop program per run directory. The first program to start on a run directory holds a lock file
// in it and listens on a local socket named after the directory; a second start on the same directory
// finds the lock held, asks the running program through the socket to show its window, and ends. A
// program on another run directory has its own lock and socket and runs beside.
//
// A lock left behind by a program that died is taken over (its process no longer runs), and so is a
// socket file it left.
#pragma once

#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QString>
#include <memory>

namespace quorvane::gui {

class SingleInstance : public QObject {
    Q_OBJECT

  public:
    explicit SingleInstance(QObject* parent = nullptr);
    ~SingleInstance() override;

    // True when this program is now the one on `run_directory` (a native path); false when another
    // program holds it: that one has been asked to show its window.
    bool claim(const QString& run_directory);
    bool claimed() const { return server_ != nullptr; }

    // The local socket's name for a run directory (short, the same for every spelling of the path).
    static QString server_name(const QString& run_directory);
    // The lock file's name inside the run directory.
    static constexpr char kLockFileName[] = "quorvane.lock";

  Q_SIGNALS:
    // Another start on the same run directory asked for the window.
    void show_requested();

  private:
    std::unique_ptr<QLockFile> lock_;
    std::unique_ptr<QLocalServer> server_;
};

}  // namespace quorvane::gui
