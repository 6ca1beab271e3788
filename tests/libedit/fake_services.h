// Scripted stand-ins for the editor's dialogs and message boxes, recording what was shown.
#pragma once

#include "libedit/EditorServices.h"

#include <QMessageBox>
#include <QString>
#include <QUrl>

#include <deque>
#include <optional>
#include <utility>
#include <vector>

namespace kesp::test {

struct FakeServices {
    std::vector<std::pair<QMessageBox::Icon, QString>> messages;
    std::vector<QString> questions;
    std::deque<bool> answers;                         // answer to each question; No when run out
    std::vector<FileDialogSetup> dialogs;             // each dialog as it was shown
    std::deque<std::optional<QString>> dialogReplies; // chosen file, or nothing (cancel)
    std::vector<QUrl> openedUrls;
    bool openSucceeds = true;

    EditorServices services() {
        return EditorServices{[this](QWidget*, const FileDialogSetup& setup) -> std::optional<QString> {
                                  dialogs.push_back(setup);
                                  if (dialogReplies.empty())
                                      return std::nullopt;
                                  // Taken apart so that GCC sees the string initialised.
                                  const bool chosen = dialogReplies.front().has_value();
                                  const QString file = dialogReplies.front().value_or(QString());
                                  dialogReplies.pop_front();
                                  return chosen ? std::optional<QString>(file) : std::nullopt;
                              },
                              [this](QWidget*, QMessageBox::Icon icon, const QString& text) {
                                  messages.emplace_back(icon, text);
                              },
                              [this](QWidget*, const QString& question) {
                                  questions.push_back(question);
                                  if (answers.empty())
                                      return false;
                                  const bool answer = answers.front();
                                  answers.pop_front();
                                  return answer;
                              },
                              [this](const QUrl& url) {
                                  openedUrls.push_back(url);
                                  return openSucceeds;
                              }};
    }
};

} // namespace kesp::test
