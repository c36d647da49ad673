/*
 * Polls the event loop every 5 ms for a modal QMessageBox, copies its title, text, format, details
 * and button labels, then clicks the chosen button. Answered turns true once the timer has
 * stopped. The test must keep the loop running for any of this to happen.
 */
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QStringList>
#include <QTimer>

namespace t6::test {

// Answers the next message box the window opens, as a user would, and gives back its text.
class MessageBoxAnswer {
 public:
  explicit MessageBoxAnswer(QMessageBox::StandardButton answer) {
    poll_.setInterval(5);
    QObject::connect(&poll_, &QTimer::timeout, [this, answer] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box) return;
      title_ = box->windowTitle();
      text_ = box->text();
      format_ = box->textFormat();
      details_ = box->detailedText();
      for (const QAbstractButton* button : box->buttons()) buttons_.push_back(button->text());
      // Stopped before the click, so Answered reads true and no later box is read into the same
      // fields.
      poll_.stop();
      box->button(answer)->click();
    });
    poll_.start();
  }
  bool Answered() const { return !poll_.isActive(); }
  const QString& Title() const { return title_; }
  const QString& Text() const { return text_; }
  Qt::TextFormat Format() const { return format_; }
  const QString& Details() const { return details_; }
  const QStringList& Buttons() const { return buttons_; }

 private:
  QTimer poll_;
  QString title_;
  QString text_;
  Qt::TextFormat format_ = Qt::AutoText;
  QString details_;
  QStringList buttons_;
};

}  // namespace t6::test
