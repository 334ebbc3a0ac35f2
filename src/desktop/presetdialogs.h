#pragma once

#include "ui/services.h"

#include <memory>
#include <optional>

namespace tunvaro {

// The window's file dialogs with one extra: the next open dialog can be
// answered in advance. A file or folder handed over from outside runs the
// very command a user would (Open, "Load a File to Playlist", "Open
// Playlist"), and that command finds its answer here instead of asking.
class PresetDialogs : public FileDialogs {
public:
    explicit PresetDialogs(std::unique_ptr<FileDialogs> inner);

    // The next openFile returns path without showing anything; one answer,
    // used once. A save dialog is never answered in advance.
    void answerNextOpen(const QString &path);
    // Drops an answer that no dialog took.
    void dropAnswer();
    bool hasAnswer() const { return m_answer.has_value(); }

    QString openFile(QWidget *parent, const QString &title, const QString &startFolder,
        const QString &fileName, const QString &filter) override;
    QString saveFile(QWidget *parent, const QString &title, const QString &startFolder,
        const QString &fileName, const QString &filter) override;

private:
    std::unique_ptr<FileDialogs> m_inner;
    std::optional<QString> m_answer;
};

} // namespace tunvaro
