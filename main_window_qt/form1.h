#pragma once

// The one window of ヨツバネ: six entries for the closing prices and volumes
// of the last three trading days, the 予測 button, the line that shows the
// verdict, the link to the publisher's home page and the advertisement panel.
// It is built from the window's design (form1_design.h) and does no arithmetic
// of its own: a click on 予測 goes to OnForecastClick.

#include <QUrl>
#include <QWidget>
#include <array>
#include <optional>
#include <string>

namespace form1 {
struct Control;
}

class BrowserPanel;
class LinkLabel;
class QLabel;
class QLineEdit;
class QPushButton;

class Form1 : public QWidget {
    Q_OBJECT

public:
    // `siteRoot` is the publisher's home page, such as "http://example.com/";
    // the advertisement page is koukoku.html beside it.
    explicit Form1(const QUrl& siteRoot, QWidget* parent = nullptr);

    // Reads a price file as yotsubane-forecast --backtest does: the entries
    // get its last three trading days, the forecast runs as a press of 予測
    // would, and the verdict's tool tip adds the record on that file. A file
    // of several stocks asks which one; a file that cannot be read shows its
    // one-line fault, and the entries and the verdict stay as they were.
    // The program's argument, a file dropped on the window and Ctrl+O come
    // here.
    void OpenPriceFile(const QString& path);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void SetUpFrame();
    QWidget* AddControl(const form1::Control& control);
    QWidget* AddLabel(const form1::Control& control);
    QWidget* AddEntry(const form1::Control& control);
    QWidget* AddHomePageLink(const form1::Control& control);
    void ShowMessage(const QString& text);
    static void ShowRewritten(QLineEdit* entry, const std::optional<std::string>& rewritten);

    void AskForPriceFile();
    void ShowFault(const std::string& line);

    void Form1_Load();
    void yosoku_Click();
    void Label3_Click();

    const QUrl siteRoot_;
    QWidget* client_ = nullptr;  // the client area the layout was drawn for
    std::array<QLineEdit*, 3> owarine{};
    std::array<QLineEdit*, 3> dekidaka{};
    QLabel* 予想 = nullptr;
    QPushButton* yosoku = nullptr;
    LinkLabel* Label3 = nullptr;
    BrowserPanel* Web = nullptr;
};
