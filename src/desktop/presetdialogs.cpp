/*
 * Wraps another FileDialogs and can answer the next open dialog in advance: answerNextOpen stores
 * one path, the next openFile returns and clears it without asking the inner dialogs, and saveFile
 * always passes straight through.
 */
#include "desktop/presetdialogs.h"

namespace tunvaro {

PresetDialogs::PresetDialogs(std::unique_ptr<FileDialogs> inner)
    : m_inner(std::move(inner))
{
}

void PresetDialogs::answerNextOpen(const QString &path)
{
    m_answer = path;
}

void PresetDialogs::dropAnswer()
{
    m_answer.reset();
}

QString PresetDialogs::openFile(QWidget *parent, const QString &title, const QString &startFolder,
    const QString &fileName, const QString &filter)
{
    if (m_answer) {
        const QString answer = *m_answer;
        // Cleared before returning, so the following openFile shows the real dialog again.
        m_answer.reset();
        return answer;
    }
    return m_inner->openFile(parent, title, startFolder, fileName, filter);
}

QString PresetDialogs::saveFile(QWidget *parent, const QString &title, const QString &startFolder,
    const QString &fileName, const QString &filter)
{
    return m_inner->saveFile(parent, title, startFolder, fileName, filter);
}

} // namespace tunvaro
