/*
 * Builds a fixed-size modal alert whose width follows its button titles, then runs it and reports
 * which button ended it. The constructor does the whole layout: it sums the button widths, fixes
 * the window size, and only then places buttons, message and icon through flipped(). Each button
 * ends the dialog with its own number, which runModal() passes on.
 */
#include "platform/QNAlertPanel.h"

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>

namespace {
constexpr int kMinWidth = 450;
constexpr int kHeight = 130;
} // namespace

int QNAlertPanel::buttonWidth(const std::optional<QString>& title)
{
    if (!title)
        return 0;
    // Counts UTF-8 bytes, not characters, so accented or non-Latin titles get wider buttons. "OK"
    // gives 100; "Cancel", 6 bytes, gives 3 x 6 + 85 = 103.
    const int bytes = static_cast<int>(title->toUtf8().size());
    return bytes <= 5 ? 100 : 3 * bytes + 85;
}

QRect QNAlertPanel::flipped(int x, int y, int width, int height, int windowHeight)
{
    // A button 50 high at y 5 in a window 130 high gets its top edge at 130 - 5 - 50 = 75.
    return QRect(x, windowHeight - y - height, width, height);
}

QPixmap QNAlertPanel::applicationIcon(const QWidget* widget)
{
    QIcon icon = QApplication::windowIcon();
    if (icon.isNull())
        icon = widget->style()->standardIcon(QStyle::SP_MessageBoxInformation);
    return icon.pixmap(65, 65);
}

QNAlertPanel* QNAlertPanel::alertWithMessageText(const QString& title, const QString& message,
                                                 const std::optional<QString>& button1,
                                                 const std::optional<QString>& button2,
                                                 const std::optional<QString>& button3)
{
    // The panel has no parent to delete it, so it belongs to the caller.
    return new QNAlertPanel(title, message, {button1, button2, button3});
}

QNAlertPanel::QNAlertPanel(const QString& title, const QString& message,
                           const std::array<std::optional<QString>, 3>& buttons)
{
    setWindowTitle(title);
    setModal(true);
    int sum = 0;
    for (const auto& button : buttons)
        sum += buttonWidth(button);
    // "OK" and "Cancel" need 100 + 103 + 65 = 268, so the minimum of 450 wins.
    const int width = std::max(sum + 65, kMinWidth);
    setFixedSize(width, kHeight);

    // Right to left without gaps: button 1 ends 20 points from the right edge.
    int right = width - 20;
    for (int n = 0; n < 3; ++n) {
        if (!buttons[n])
            continue;
        const int w = buttonWidth(buttons[n]);
        auto* button = new QPushButton(*buttons[n], this);
        button->setObjectName(QStringLiteral("button%1").arg(n + 1));
        button->setGeometry(flipped(right - w, 5, w, 50, kHeight));
        connect(button, &QPushButton::clicked, this, [this, n] { done(n + 1); });
        m_buttons[n] = button;
        right -= w;
    }
    if (m_buttons[0])
        m_buttons[0]->setDefault(true);

    m_message = new QPlainTextEdit(this);
    m_message->setObjectName(QStringLiteral("message"));
    m_message->setReadOnly(true);
    m_message->setFrameShape(QFrame::NoFrame);
    m_message->setBackgroundRole(QPalette::Window);
    m_message->viewport()->setBackgroundRole(QPalette::Window);
    m_message->setPlainText(message);
    m_message->setGeometry(flipped(105, 60, width - 125, 50, kHeight));

    m_icon = new QLabel(this);
    m_icon->setObjectName(QStringLiteral("icon"));
    m_icon->setPixmap(applicationIcon(this));
    m_icon->setGeometry(flipped(20, 55, 65, 65, kHeight));
}

int QNAlertPanel::runModal()
{
    // Escape or closing the window rejects the dialog with 0, outside the buttons' 1 to 3.
    const int result = exec();
    hide();
    return result >= 1 && result <= 3 ? result : 0;
}
