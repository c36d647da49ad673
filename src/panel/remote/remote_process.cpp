/*
 * Runs the remote's program as a child process and turns what it does into one answer. The first
 * line on stdout must name a page at the address the program was given, within kListenWaitMs;
 * otherwise Fail says why. Output, stderr, start errors, the exit and the timer all go through the
 * `listening_` and `told_` flags, so `listening` is emitted at most once and `failed` at most
 * once. End and the destructor stop the program with SIGTERM, then SIGKILL after kEndWaitMs.
 */
#include "panel/remote/remote_process.h"

#include <QFileInfo>
#include <QTimer>
#include <QUrl>

#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <optional>
#include <string_view>

#include "core/base/visible_text.h"

namespace t6::panel {

namespace {

// The limit applies in bytes to the first line while no newline has come yet.
constexpr qsizetype kLineLimit = 512;      // a page's address is far shorter
constexpr qsizetype kErrorsKept = 4096;

// "listening on http://ADDR:PORT/TOKEN/" for the address it was asked to bind; none for anything
// else, which is not the program the panel knows.
std::optional<QString> PageOf(const QByteArray& line, const QString& address) {
  const QByteArray prefix = "listening on ";
  // The line reaches here without its newline.
  if (!line.startsWith(prefix)) return std::nullopt;
  const QString page = QString::fromLatin1(line.mid(prefix.size()));
  const QUrl url(page, QUrl::StrictMode);
  if (!url.isValid() || url.scheme() != QStringLiteral("http") || url.host() != address || url.port() <= 0 ||
      !url.path().endsWith(u'/') || url.path().size() < 3) {
    return std::nullopt;
  }
  return page;
}

// Every text from the program goes through VisibleText before it is shown to the user or traced.
QString Shown(const QByteArray& bytes) {
  return QString::fromStdString(VisibleText(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size()))));
}

}  // namespace

RemoteProcess::RemoteProcess(TraceSink& trace, QObject* parent)
    : QObject(parent), trace_(trace), process_(new QProcess(this)), listenWait_(new QTimer(this)) {
  listenWait_->setSingleShot(true);
  // The timer is stopped by a valid first line, by Fail and by End, so it fires only while nothing
  // has answered.
  connect(listenWait_, &QTimer::timeout, this, [this] {
    Fail(tr("手机遥控程序在 %1 秒内没有开始监听。").arg(kListenWaitMs / 1000),
         "no page address within " + std::to_string(kListenWaitMs / 1000) + " s");
  });
  connect(process_, &QProcess::readyReadStandardOutput, this, &RemoteProcess::OnOutput);
  connect(process_, &QProcess::readyReadStandardError, this, &RemoteProcess::OnErrors);
  connect(process_, &QProcess::errorOccurred, this, &RemoteProcess::OnStartError);
  connect(process_, &QProcess::finished, this, &RemoteProcess::OnFinished);
  // Should the panel die, the program goes with it; checked again after the call, in case the
  // panel died before it.
  const pid_t panel = ::getpid();
  process_->setChildProcessModifier([panel] {
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (::getppid() != panel) ::_exit(1);
  });
}

RemoteProcess::~RemoteProcess() {
  // Disconnecting first keeps the `finished` signal during the wait from reaching OnFinished and
  // emitting `failed` while this object is being destroyed.
  process_->disconnect(this);
  if (process_->state() == QProcess::NotRunning) return;
  process_->terminate();
  // The thread is held for at most two waits, 6 s in all: one after SIGTERM and one after SIGKILL.
  if (process_->waitForFinished(kEndWaitMs)) return;
  process_->kill();
  process_->waitForFinished(kEndWaitMs);
}

void RemoteProcess::Start(const QString& program, const QString& address) {
  program_ = program;
  address_ = address;
  // The wait starts before the process, so it also counts the time the program takes to be
  // spawned.
  listenWait_->start(kListenWaitMs);
  process_->start(program, {QStringLiteral("--address"), address});
}

void RemoteProcess::End() {
  told_ = true;
  listenWait_->stop();
  // After End nothing is told: the process's signals no longer arrive, and `told_` stops the
  // timer's Fail.
  process_->disconnect(this);
  if (process_->state() == QProcess::NotRunning) {
    deleteLater();
    return;
  }
  // The object is deleted only after the program has finished. The kill timer belongs to the
  // process, so it fires only while the process still exists.
  connect(process_, &QProcess::finished, this, &QObject::deleteLater);
  QTimer::singleShot(kEndWaitMs, process_, &QProcess::kill);
  process_->terminate();
}

void RemoteProcess::OnOutput() {
  // Output is read even after the answer, so the pipe keeps being drained.
  const QByteArray bytes = process_->readAllStandardOutput();
  if (listening_ || told_) return;
  firstLine_ += bytes;
  const qsizetype end = firstLine_.indexOf('\n');
  if (end < 0) {
    // For example, 513 bytes with no newline fail at once, instead of waiting for the timer.
    if (firstLine_.size() > kLineLimit) Fail(tr("手机遥控程序的回答无法理解。"), "a first line too long");
    return;
  }
  const QByteArray line = firstLine_.left(end);
  const std::optional<QString> page = PageOf(line, address_);
  if (!page) {
    // A single read can bring a line longer than the limit, so the shown text is cut to it.
    const QString shown = Shown(line.left(kLineLimit));
    Fail(tr("手机遥控程序的回答无法理解：%1").arg(shown), "no page address in " + shown.toStdString());
    return;
  }
  trace_.WriteLine("remote: listening");
  listening_ = true;
  listenWait_->stop();
  emit listening(*page);
}

// Kept only for the reason of a failure; a program that runs for hours says what it will.
void RemoteProcess::OnErrors() {
  errors_ += process_->readAllStandardError();
  // Only the last 4096 bytes are kept, which is what LastErrorLine reads.
  if (errors_.size() > kErrorsKept) errors_ = errors_.right(kErrorsKept);
}

void RemoteProcess::OnStartError(QProcess::ProcessError error) {
  // Other errors, such as a crash, are followed by `finished` and reported by OnFinished. A start
  // failure is not, so it is reported here.
  if (error != QProcess::FailedToStart) return;
  const std::string program = program_.toStdString();
  // A missing file is named on its own, since the error string alone would not say so.
  if (!QFileInfo::exists(program_)) {
    Fail(tr("找不到手机遥控程序 %1。").arg(program_), program + " is missing");
    return;
  }
  Fail(tr("无法启动手机遥控程序 %1：%2").arg(program_, process_->errorString()),
       program + " cannot be started: " + process_->errorString().toStdString());
}

void RemoteProcess::OnFinished() {
  // The stderr still in the pipe is read first, so the last line really is the program's last
  // words.
  OnErrors();
  const QString said = LastErrorLine();
  const QString reason = listening_ ? tr("手机遥控程序意外结束了。") : tr("手机遥控无法开始监听。");
  Fail(said.isEmpty() ? reason : reason + QStringLiteral("\n") + said,
       std::string(listening_ ? "ended" : "ended before listening") + (said.isEmpty() ? "" : ": ") +
           said.toStdString());
}

void RemoteProcess::Fail(const QString& reason, const std::string& traced) {
  // Fail acts only once. For example, after the timer's Fail kills the program, the `finished`
  // that follows returns here.
  if (told_) return;
  told_ = true;
  trace_.WriteLine("remote: not listening: " + traced);
  listenWait_->stop();
  if (process_->state() != QProcess::NotRunning) {
    // The kill does not wait. The process's `finished` comes later and is absorbed by `told_`.
    process_->kill();
  }
  emit failed(reason);
}

QString RemoteProcess::LastErrorLine() const {
  const QByteArray trimmed = errors_.trimmed();
  // For stderr "a\nb\n", the trimmed text is "a\nb" and the result is "b". With no newline the
  // whole trimmed text is returned, and empty stderr gives an empty line.
  return Shown(trimmed.mid(trimmed.lastIndexOf('\n') + 1));
}

}  // namespace t6::panel
