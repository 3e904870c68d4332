#pragma once
#include <QDialog>
#include <QString>
#include <array>
#include <optional>

class QLabel;
class QPushButton;
class QTextBrowser;
class QToolButton;

// The application's alert: a requested size, a message followed by an optional link text, up
// to three buttons, and a help button (button 3 titled "help") that opens the help page without
// ending the panel. Geometry as QNAlertPanel. Main thread only.
class VellumAlertPanel final : public QDialog {
    Q_OBJECT
public:
    static VellumAlertPanel* alertWithMessageText(const QString& title, const QString& message, int windowWidth,
                                                  int windowHeight, const std::optional<QString>& button1,
                                                  const std::optional<QString>& button2 = std::nullopt,
                                                  const std::optional<QString>& button3 = std::nullopt,
                                                  const std::optional<QString>& linkText = std::nullopt);

    void setHelpID(int helpId) { m_helpId = helpId; }
    int helpID() const { return m_helpId; }
    // 1, 2 or 3 for the button pressed, 0 when the panel ended otherwise.
    int runModal();

    QPushButton* button1() const { return m_buttons[0]; }
    QPushButton* button2() const { return m_buttons[1]; }
    // The third normal button; absent when button 3 is the help button.
    QPushButton* button3() const { return m_buttons[2]; }
    QToolButton* helpButton() const { return m_help; }
    QTextBrowser* messageView() const { return m_message; }
    QLabel* iconView() const { return m_icon; }

    // The address the help button opens.
    QString helpAddress() const;

private:
    VellumAlertPanel(const QString& title, const QString& message, int width, int height,
                     const std::array<std::optional<QString>, 3>& buttons, const std::optional<QString>& linkText);
    void openHelp();

    std::array<QPushButton*, 3> m_buttons{};
    QToolButton* m_help = nullptr;
    QTextBrowser* m_message = nullptr;
    QLabel* m_icon = nullptr;
    int m_helpId = 0;
};
