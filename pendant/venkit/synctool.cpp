/*
 * Runs rsync as a child process to mirror folders or copy single files between this machine and
 * the controller, blocking the caller until the outcome is known. A folder transfer passes its
 * entry checks, clears the shared success flag, changes the owner of the local files, then runs
 * the one long-lived process, with or without a progress dialog. The process's finished signal
 * sets the flag, and finish() turns it into the return value and an optional error message. Single
 * files use a process of their own but the same flag.
 */
#include "venkit/synctool.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QProgressDialog>
#include <QTimer>

#include <algorithm>

#include "kemra/qflog.h"
#include "odrel/shell.h"
#include "tarnel/managerhelper.h"
#include "tarnel/settingmanager.h"
#include "tarnel/thememanager.h"
#include "venkit/hostlog.h"
#include "venkit/localpath.h"

namespace venkit {

namespace {

const QString kPasswordKey = QStringLiteral("venkit.rsync.password");
const QString kOwnerProgramKey = QStringLiteral("venkit.rsync.owner_program");
const QString kOwner = QStringLiteral("tarvo:tarvo");
constexpr int kTransferTimeoutMs = 30000;
// A killed rsync is reaped within this time.
constexpr int kReapTimeoutMs = 5000;

QString rsyncProgram() {
#ifdef Q_OS_WIN
    return QStringLiteral("tools/rsync.exe");
#else
    return QStringLiteral("rsync");
#endif
}

// The password travels in the child's environment, so it does not appear in the argument list that
// logPull and logPush write out.
QProcessEnvironment rsyncEnvironment() {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("RSYNC_PASSWORD"),
                       tarnel::SettingManager::getStr(kPasswordKey, QString()));
    return environment;
}

QString controllerAddress() {
    return tarnel::SettingManager::getStr(QStringLiteral("server.ip"), QString());
}

// A local path starting with '-' would be taken as an option by rsync or the owner program.
QString asOperand(const QString& path) {
    return path.startsWith(QLatin1Char('-')) ? QStringLiteral("./") + path : path;
}

void logPull(const QStringList& arguments) {
    kemra::QLog(QStringLiteral("\33[32m"), hostlog::tag("d"), QString())
        << QStringLiteral("pull: rsync ") + arguments.join(QLatin1Char(' '));
}

void logPush(const QStringList& arguments) {
    hostlog::i() << QStringLiteral("push: rsync ") + arguments.join(QLatin1Char(' '));
}

// Builds a mirror of the module's content: the trailing slash on the source copies what is in it,
// and --delete removes local entries the controller no longer has. Names ending in _pers_ are
// excluded, which also keeps --delete from removing local ones. The chmod value gives everyone
// read and write, plus execute on directories so that they can be entered.
QStringList pullArguments(const QString& remoteModule, const QString& localDir) {
    return {QStringLiteral("-rtvz"),
            QStringLiteral("--perms"),
            QStringLiteral("--chmod=a=rw,Da+x"),
            QStringLiteral("--timeout=10"),
            QStringLiteral("--contimeout=10"),
            QStringLiteral("--exclude=*\\_pers_"),
            QStringLiteral("--delete"),
            QStringLiteral("tarnel@%1::%2/").arg(controllerAddress(), remoteModule),
            asOperand(localDir)};
}

// The folder as passed: rsync puts it inside the module, so --delete only reaches files within
// that folder on the controller, never the rest of the module.
QStringList pushArguments(const QString& localDir, const QString& remoteModule) {
    return {QStringLiteral("-rtvz"),
            QStringLiteral("--timeout=10"),
            QStringLiteral("--contimeout=10"),
            QStringLiteral("--delete"),
            QStringLiteral("--progress"),
            asOperand(localDir),
            QStringLiteral("tarnel@%1::%2/").arg(controllerAddress(), remoteModule)};
}

// Neither -r nor --delete is passed, so no other file on the controller is removed. The remote
// path gets no added slash: for "mod/a.txt" the target ends in "::mod/a.txt", naming the file
// itself.
QStringList pushOneFileArguments(const QString& localFile, const QString& remotePath) {
    return {QStringLiteral("-tvz"),
            QStringLiteral("--timeout=10"),
            QStringLiteral("--contimeout=10"),
            QStringLiteral("--progress"),
            asOperand(localFile),
            QStringLiteral("tarnel@%1::%2").arg(controllerAddress(), remotePath)};
}

}  // namespace

SyncTool* SyncTool::m_instance = nullptr;

// The first call builds the progress dialog, so it must come from the GUI thread after the
// application object exists.
SyncTool* SyncTool::instance() {
    if (!m_instance) {
        m_instance = new SyncTool(nullptr);
    }
    return m_instance;
}

SyncTool::SyncTool(QObject* parent)
    : QObject(parent),
      process(new QProcess(this)),
      progressDialog(nullptr),
      eventLoop(new QEventLoop(this)),
      m_ownerMarker(QStringLiteral("/hostname/name.txt")),
      m_dataRoot(QStringLiteral("venkits/client")),
      m_timeoutMs(kTransferTimeoutMs) {
    // Comes before the connections because the slots use progressDialog without a null check.
    setupProgressDialog();
    connect(process, &QProcess::readyReadStandardOutput, this, &SyncTool::onStandardOutput);
    connect(process, &QProcess::readyReadStandardError, this, &SyncTool::onStandardError);
    connect(process, qOverload<int, QProcess::ExitStatus>(&QProcess::finished), this,
            &SyncTool::onFinished);
    // An rsync that cannot be started never finishes; its dialog must not stay open.
    connect(process, &QProcess::errorOccurred, this, &SyncTool::onErrorOccurred);
}

SyncTool::~SyncTool() {
    progressDialog->deleteLater();
    process->deleteLater();
    eventLoop->deleteLater();
}

void SyncTool::setupProgressDialog() {
    progressDialog = new QProgressDialog(instantiatedCenterWidget(this), Qt::FramelessWindowHint);
    progressDialog->setLabelText(tr("Synchronizing..."));
    progressDialog->setFont(tarnel::ThemeManager::getFont(QStringLiteral("default")));
    progressDialog->setCancelButton(nullptr);
    progressDialog->setMinimumDuration(1);
    progressDialog->setWindowModality(Qt::WindowModal);
    progressDialog->close();
}

// The checks run in order and stop at the first refusal: the path is confined before
// ensureLocalDir may create it, and busy() comes before success is cleared, leaving the flag to a
// transfer still running. A missing link returns false without a message, even with reportError
// set, while a refused or uncreatable path is reported even without it.
bool SyncTool::pullFile(const QString& remoteModule, const QString& localDir, bool showDialog,
                        bool reportError) {
    if (!linkUp() || !confined(localDir) || !ensureLocalDir(localDir) || busy(reportError)) {
        return false;
    }
    // Cleared because finish() returns this field: if rsync never starts, no signal sets it and an
    // earlier true would be reported.
    success = false;
    const QStringList arguments = pullArguments(remoteModule, localDir);
    logPull(arguments);
    changeOwner(localDir);
    runWithDialog(arguments, showDialog);
    return finish(reportError);
}

bool SyncTool::pushFile(const QString& localDir, const QString& remoteModule, bool reportError) {
    if (!linkUp() || !confined(localDir) || busy(reportError)) {
        return false;
    }
    success = false;
    // Checked after the reset so that finish() reports the refusal as a failed transfer.
    if (!hasContent(localDir)) {
        // A missing or empty folder would, with --delete, wipe its copy on the controller.
        hostlog::e() << QStringLiteral("push: no files to push in ") + localDir;
        return finish(reportError);
    }
    const QStringList arguments = pushArguments(localDir, remoteModule);
    logPush(arguments);
    changeOwner(localDir);
    runWithDialog(arguments, true);
    return finish(reportError);
}

bool SyncTool::pushOneFile(const QString& localFile, const QString& remotePath, bool reportError) {
    if (!linkUp() || !confined(localFile)) {
        return false;
    }
    success = false;
    const QStringList arguments = pushOneFileArguments(localFile, remotePath);
    logPush(arguments);
    // A local process, so this transfer does not go through busy() and shows no dialog; the
    // finished signal arrives while waitOrKill waits, before finish() reads the flag.
    QProcess rsync;
    rsync.setProcessEnvironment(rsyncEnvironment());
    connect(
        &rsync, qOverload<int, QProcess::ExitStatus>(&QProcess::finished), this,
        [this](int exitCode, QProcess::ExitStatus status) {
            success = status == QProcess::NormalExit && exitCode == 0;
        },
        Qt::DirectConnection);
    changeOwner(localFile);
    rsync.start(rsyncProgram(), arguments, QIODevice::ReadWrite);
    waitOrKill(rsync, m_timeoutMs);
    return finish(reportError);
}

bool SyncTool::linkUp() const {
    return tarnel::ManagerHelper::instance()->controllerManager()->isConnected();
}

// The owner change and the --delete mirroring must never reach beyond a plugin's own folder.
bool SyncTool::confined(const QString& localPath) {
    if (liesBelow(localPath, m_dataRoot)) {
        return true;
    }
    const QString text = tr("Path outside the plugin data folder: %1").arg(localPath);
    hostlog::e() << text;
    tarnel::ManagerHelper::throwLog(this, QStringLiteral("error"), text);
    return false;
}

// Hidden and system entries count too: a folder holding only ".cfg" is not empty and may be
// pushed.
bool SyncTool::hasContent(const QString& localDir) const {
    const QDir dir(localDir);
    return dir.exists() &&
           !dir.isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
}

bool SyncTool::ensureLocalDir(const QString& localDir) {
    if (QDir(localDir).exists() || QDir::current().mkpath(localDir)) {
        return true;
    }
    tarnel::ManagerHelper::throwLog(this, QStringLiteral("error"),
                                    tr("Cannot create path: %1").arg(localDir));
    return false;
}

// Does nothing when the marker file exists or no owner program is configured. Otherwise it waits
// for the program, because rsync is started right afterwards and works on the same files.
void SyncTool::changeOwner(const QString& localPath) const {
#ifdef Q_OS_LINUX
    if (QFileInfo::exists(m_ownerMarker)) {
        return;
    }
    const QString program = tarnel::SettingManager::getStr(kOwnerProgramKey, QString());
    if (program.isEmpty()) {
        return;
    }
    QProcess owner;
    owner.start(program, {kOwner, QStringLiteral("-R"), asOperand(localPath)},
                QIODevice::ReadWrite);
    waitOrKill(owner, m_timeoutMs);
#else
    Q_UNUSED(localPath)
#endif
}

// One time budget covers the dialog and the final wait. If rsync ends the dialog after 12 s, the
// wait returns at once; if the limit closes it at 30 s, about 0 ms remain and waitOrKill kills the
// process.
void SyncTool::runWithDialog(const QStringList& arguments, bool showDialog) {
    QElapsedTimer clock;
    clock.start();
    process->setProcessEnvironment(rsyncEnvironment());
    process->start(rsyncProgram(), arguments, QIODevice::ReadWrite);
    if (showDialog) {
        progressDialog->setCancelButton(nullptr);
        // A start that failed at once has already sent its error signal, so nothing but the timer
        // would close a dialog opened now.
        if (process->state() != QProcess::NotRunning) {
            // The nested loop ends with rsync, or with the transfer's time limit.
            QTimer limit;
            limit.setSingleShot(true);
            connect(&limit, &QTimer::timeout, progressDialog, &QProgressDialog::close);
            limit.start(m_timeoutMs);
            progressDialog->exec();
        }
    }
    waitOrKill(*process, static_cast<int>(std::max<qint64>(0, m_timeoutMs - clock.elapsed())));
}

// Pull and push share one process; a transfer asked for from the dialog's event loop of another
// one is refused rather than attached to the running rsync.
bool SyncTool::busy(bool reportError) {
    if (process->state() == QProcess::NotRunning) {
        return false;
    }
    if (reportError) {
        tarnel::ManagerHelper::throwLog(this, QStringLiteral("error"),
                                        tr("Synchronization failed"));
    }
    return true;
}

bool SyncTool::finish(bool reportError) {
    if (!success && reportError) {
        tarnel::ManagerHelper::throwLog(this, QStringLiteral("error"),
                                        tr("Synchronization failed"));
    }
    return success;
}

// A process still running at the limit is killed, so that no later transfer finds it busy and
// nothing changes files after the caller was told the transfer failed.
void SyncTool::waitOrKill(QProcess& rsync, int timeoutMs) const {
    // waitForFinished returns false for a process that is not running, so the state is checked
    // first; it is checked again below because a failed start also yields false and leaves nothing
    // to kill.
    if (rsync.state() == QProcess::NotRunning || rsync.waitForFinished(timeoutMs)) {
        return;
    }
    if (rsync.state() != QProcess::NotRunning) {
        rsync.kill();
        rsync.waitForFinished(kReapTimeoutMs);
    }
}

void SyncTool::onStandardOutput() {}

void SyncTool::onStandardError() {
    hostlog::e() << QString::fromUtf8(process->readAllStandardError());
}

// Runs inside the dialog's event loop or waitForFinished, so the flag is set before finish() reads
// it. Closing the dialog is what ends exec() in runWithDialog.
void SyncTool::onFinished(int exitCode, QProcess::ExitStatus status) {
    // The exit code means nothing after a crash or kill.
    success = status == QProcess::NormalExit && exitCode == 0;
    if (progressDialog->isVisible()) {
        progressDialog->setValue(100);
        progressDialog->close();
    }
}

// A crash also reports an error, but finished() follows it and onFinished closes the dialog.
void SyncTool::onErrorOccurred(QProcess::ProcessError error) {
    if (error == QProcess::FailedToStart && progressDialog->isVisible()) {
        progressDialog->close();
    }
}

}  // namespace venkit
