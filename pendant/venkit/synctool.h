#pragma once

#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>

class QEventLoop;
class QProgressDialog;

namespace venkit {

class SyncToolTestAccess;

// Copies files between the pendant and the controller's rsync daemon. Every transfer blocks the
// calling (GUI) thread until rsync ends, at most 30 s.
//
// Configuration, read through the application's settings (tarnel::SettingManager::getStr):
//   "venkit.rsync.password"      the daemon password; handed to rsync only as RSYNC_PASSWORD
//   "venkit.rsync.owner_program" privileged program that gives local files to the pendant user
//                                (e.g. a root-owned wrapper allowed without a password); it is
//                                called as <program> "tarvo:tarvo" "-R" <path>. Empty: no change
//                                of owner.
// Every local path must lie in a plugin's data folder (venkits/client/<plugin>/, relative to the
// working directory); anything else is refused before a process runs.
//
// pushFile hands rsync the folder as given: "dir" lands as <module>/dir and --delete removes
// only files within it; "dir/" (the caller's choice) mirrors the folder's content onto the module.
class SyncTool : public QObject {
    Q_OBJECT
  public:
    static SyncTool* instance();

    bool pullFile(const QString& remoteModule, const QString& localDir, bool showDialog,
                  bool reportError);
    bool pushFile(const QString& localDir, const QString& remoteModule, bool reportError);
    bool pushOneFile(const QString& localFile, const QString& remotePath, bool reportError);

  private:
    friend class SyncToolTestAccess;

    explicit SyncTool(QObject* parent);
    ~SyncTool() override;

    void setupProgressDialog();
    bool linkUp() const;
    bool confined(const QString& localPath);
    bool ensureLocalDir(const QString& localDir);
    bool hasContent(const QString& localDir) const;
    void changeOwner(const QString& localPath) const;
    void runWithDialog(const QStringList& arguments, bool showDialog);
    bool busy(bool reportError);
    bool finish(bool reportError);
    void waitOrKill(QProcess& rsync, int timeoutMs) const;

    void onStandardOutput();
    void onStandardError();
    void onFinished(int exitCode, QProcess::ExitStatus status);
    void onErrorOccurred(QProcess::ProcessError error);

    static SyncTool* m_instance;

    QProcess* process;
    QProgressDialog* progressDialog;
    QEventLoop* eventLoop;
    bool success = false;

    // Present on hosts whose local files need no change of owner.
    QString m_ownerMarker;
    // Local paths of every transfer lie in a plugin's folder below this one; relative to the
    // working directory unless absolute.
    QString m_dataRoot;
    int m_timeoutMs;
};

}  // namespace venkit
