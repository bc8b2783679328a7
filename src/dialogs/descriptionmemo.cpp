#include "descriptionmemo.h"

#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QTextCursor>
#include <QTextDocument>

namespace partanex {

namespace {

// The text a clipboard or a drop brings, with its line breaks as the memo
// stores them.
QString plainText(const QMimeData *source)
{
    QString text = source->text();
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

} // namespace

DescriptionMemo::DescriptionMemo(int maxLength, QWidget *parent) : QPlainTextEdit(parent), m_maxLength(maxLength)
{
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
}

int DescriptionMemo::length() const
{
    // The document counts one paragraph separator more than the plain text holds.
    return document()->characterCount() - 1;
}

int DescriptionMemo::room() const
{
    const QTextCursor cursor = textCursor();
    const int selected = cursor.selectionEnd() - cursor.selectionStart();
    return qMax(0, m_maxLength - (length() - selected));
}

void DescriptionMemo::keyPressEvent(QKeyEvent *event)
{
    if (!isReadOnly()) {
        int inserted = 0;
        const int key = event->key();
        const Qt::KeyboardModifiers mods = event->modifiers();
        // Ctrl alone makes a shortcut (select all, paste, undo...); Ctrl with
        // Alt is AltGr, which types characters on a Czech keyboard.
        const bool shortcut = (mods & Qt::MetaModifier)
                              || ((mods & Qt::ControlModifier) && !(mods & Qt::AltModifier));
        if (shortcut)
            inserted = 0;
        else if (key == Qt::Key_Return || key == Qt::Key_Enter)
            inserted = 1;
        else if (key == Qt::Key_Tab && !tabChangesFocus())
            inserted = 1;
        else if (!event->text().isEmpty() && event->text().at(0).isPrint())
            inserted = int(event->text().size());
        if (inserted > room()) {
            // Full: the key is swallowed, as an edit box at its length limit does.
            event->accept();
            return;
        }
    }
    QPlainTextEdit::keyPressEvent(event);
}

void DescriptionMemo::inputMethodEvent(QInputMethodEvent *event)
{
    const QString commit = event->commitString();
    const int free = room();
    if (!isReadOnly() && commit.size() > free) {
        QInputMethodEvent cut(event->preeditString(), event->attributes());
        cut.setCommitString(commit.left(free), event->replacementStart(), event->replacementLength());
        QPlainTextEdit::inputMethodEvent(&cut);
        return;
    }
    QPlainTextEdit::inputMethodEvent(event);
}

bool DescriptionMemo::canInsertFromMimeData(const QMimeData *source) const
{
    return source->hasText();
}

void DescriptionMemo::insertFromMimeData(const QMimeData *source)
{
    if (isReadOnly() || !source->hasText())
        return;
    // A paste that does not fit is cut to the room left, so the memo never
    // holds more than it may store.
    const QString text = plainText(source).left(room());
    QTextCursor cursor = textCursor();
    cursor.insertText(text);
    setTextCursor(cursor);
    ensureCursorVisible();
}

} // namespace partanex
