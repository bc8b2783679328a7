#pragma once

#include <QPlainTextEdit>

namespace partanex {

// The description memo of the add and change dialogs: plain text that the
// user can type or paste up to a fixed number of characters (a line break is
// one character). Text set by the program is taken whole, like a loaded
// description that is already longer.
class DescriptionMemo final : public QPlainTextEdit
{
    Q_OBJECT
public:
    explicit DescriptionMemo(int maxLength, QWidget *parent = nullptr);

    int maxLength() const { return m_maxLength; }
    int length() const;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    bool canInsertFromMimeData(const QMimeData *source) const override;
    void insertFromMimeData(const QMimeData *source) override;

private:
    // How many characters the user may still add when the selection (which
    // the insertion replaces) is gone.
    int room() const;

    int m_maxLength;
};

} // namespace partanex
