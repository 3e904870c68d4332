/*
 * Builds a fixed-size modal dialog entirely in its constructor and reports which button closed it.
 * The size is settled first, since the buttons, text and icon are all placed from it through the
 * geometry helpers of QNAlertPanel. Each ordinary button ends the dialog with its own number,
 * which runModal passes on, whereas the help button and links open an address and leave the dialog
 * running. The help ID is read when help is pressed, so it can be set after construction.
 */
#include "platform/VellumAlertPanel.h"

#include <QDesktopServices>
#include <QLabel>
#include <QPushButton>
#include <QTextBrowser>
#include <QToolButton>
#include <QUrl>

#include "platform/QNAlertPanel.h"
#include "common/VellumUtilHelp.h"
#include "common/VellumUtilPath.h"

namespace {
constexpr int kMinWidth = 450;
constexpr int kMinHeight = 130;
const QString kHelpTitle = QStringLiteral("help");
} // namespace

VellumAlertPanel* VellumAlertPanel::alertWithMessageText(const QString& title, const QString& message, int windowWidth,
                                                         int windowHeight, const std::optional<QString>& button1,
                                                         const std::optional<QString>& button2,
                                                         const std::optional<QString>& button3,
                                                         const std::optional<QString>& linkText)
{
    return new VellumAlertPanel(title, message, windowWidth, windowHeight, {button1, button2, button3}, linkText);
}

VellumAlertPanel::VellumAlertPanel(const QString& title, const QString& message, int width, int height,
                                   const std::array<std::optional<QString>, 3>& buttons,
                                   const std::optional<QString>& linkText)
{
    setWindowTitle(title);
    setModal(true);
    int sum = 0;
    for (const auto& button : buttons)
        sum += QNAlertPanel::buttonWidth(button);
    // The width grows to fit the buttons: three of 150 give 450 + 65 = 515, whatever smaller width
    // was asked for, while three of 120 give 425 and the minimum of 450 wins.
    width = std::max({width, kMinWidth, sum + 65});
    height = std::max(height, kMinHeight);
    setFixedSize(width, height);

    // The comparison is exact and case-sensitive, and applies to the third title alone; "Help"
    // makes an ordinary button.
    const bool hasHelp = buttons[2] && *buttons[2] == kHelpTitle;
    // Buttons are laid from right to left. In a panel 450 wide the first ends at 430; if it is 100
    // wide it starts at 330, where the next one ends. An absent button takes no space.
    int right = width - 20;
    for (int n = 0; n < 3; ++n) {
        if (!buttons[n] || (n == 2 && hasHelp))
            continue;
        const int w = QNAlertPanel::buttonWidth(buttons[n]);
        auto* button = new QPushButton(*buttons[n], this);
        button->setObjectName(QStringLiteral("button%1").arg(n + 1));
        button->setGeometry(QNAlertPanel::flipped(right - w, 5, w, 50, height));
        // Numbers start at 1 because 0 is QDialog::Rejected, the result of closing with Escape.
        connect(button, &QPushButton::clicked, this, [this, n] { done(n + 1); });
        m_buttons[n] = button;
        right -= w;
    }
    if (m_buttons[0])
        m_buttons[0]->setDefault(true);
    if (hasHelp) {
        m_help = new QToolButton(this);
        m_help->setObjectName(QStringLiteral("helpButton"));
        m_help->setText(QStringLiteral("?"));
        m_help->setGeometry(QNAlertPanel::flipped(width - 30, height - 30, 21, 22, height));
        connect(m_help, &QToolButton::clicked, this, &VellumAlertPanel::openHelp);
    }

    // At the minimum size the text area is 325 by 50, or 304 by 29 when the help button needs
    // room. The icon's position below also follows from this height.
    const int textWidth = hasHelp ? width - 146 : width - 125;
    const int textHeight = hasHelp ? height - 101 : height - 80;
    m_message = new QTextBrowser(this);
    m_message->setObjectName(QStringLiteral("message"));
    m_message->setFrameShape(QFrame::NoFrame);
    m_message->setBackgroundRole(QPalette::Window);
    m_message->viewport()->setBackgroundRole(QPalette::Window);
    // Stops the browser from loading a clicked link into itself; the anchorClicked handler below
    // hands it to the desktop instead.
    m_message->setOpenLinks(false);
    m_message->setGeometry(QNAlertPanel::flipped(105, 60, textWidth, textHeight, height));
    // Inserted as plain text, so markup in the message is shown literally. The link text follows
    // directly, with no separator added.
    m_message->insertPlainText(message);
    if (linkText && !linkText->isEmpty()) {
        // A link text that is a web address is offered as a link; anything else is plain text.
        const QUrl url(*linkText, QUrl::StrictMode);
        if (url.isValid() && (url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("http"))) {
            m_message->insertHtml(
                QStringLiteral("<a href=\"%1\">%2</a>")
                    .arg(url.toString(QUrl::FullyEncoded).toHtmlEscaped(), linkText->toHtmlEscaped()));
        } else {
            m_message->insertPlainText(*linkText);
        }
    }
    connect(m_message, &QTextBrowser::anchorClicked, this, [](const QUrl& url) { QDesktopServices::openUrl(url); });

    m_icon = new QLabel(this);
    m_icon->setObjectName(QStringLiteral("icon"));
    m_icon->setPixmap(QNAlertPanel::applicationIcon(this));
    m_icon->setGeometry(QNAlertPanel::flipped(20, textHeight - 5, 65, 65, height));
}

QString VellumAlertPanel::helpAddress() const
{
    return QString::fromStdString(VellumUtil::GetHelpURL(m_helpId, VellumUtil::kAppVersion));
}

void VellumAlertPanel::openHelp()
{
    QDesktopServices::openUrl(QUrl(helpAddress()));
}

int VellumAlertPanel::runModal()
{
    const int result = exec();
    hide();
    // Any result outside the button numbers is reported as 0.
    return result >= 1 && result <= 3 ? result : 0;
}
