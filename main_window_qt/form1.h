#pragma once

// The one window of ヨツバネ: six entries for the closing prices and volumes
// of the last three trading days, the 予測 button, the line that shows the
// verdict, the link to the publisher's home page and the advertisement panel.
// It is built from the window's design (form1_design.h) and does no arithmetic
// of its own: a click on 予測 goes to OnForecastClick.

#include <QUrl>
#include <QWidget>
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "main_window/list_loading.h"

namespace form1 {
struct Control;
}

class BrowserPanel;
class QFileSystemWatcher;
class QTimer;
class LinkLabel;
class QLabel;
class QLineEdit;
class QPushButton;
class StockListWindow;

class Form1 : public QWidget {
    Q_OBJECT

public:
    // `siteRoot` is the publisher's home page, such as "http://example.com/";
    // the advertisement page is koukoku.html beside it.
    explicit Form1(const QUrl& siteRoot, QWidget* parent = nullptr);

    // Reads price files as yotsubane-forecast --list does, on a thread of
    // its own. One file of one stock goes straight into the window: the
    // entries get its last three trading days, the forecast runs as a press
    // of 予測 would, the verdict's tool tip adds the record on that file and
    // the title names it. Several files, a folder or a file of several
    // stocks open the list, whose chosen row does the same. A lone file that
    // cannot be read shows its one-line fault, and the window stays as it
    // was. The program's arguments, files dropped on the window and Ctrl+O
    // come here.
    void OpenPriceFiles(const QStringList& paths);
    // The program's start: the window goes where it last stood and opens
    // `paths`, or with none what was last opened, where a file since gone
    // is a row of the list that says so rather than a box. From here on
    // what is opened and where the windows stand are remembered; a window
    // made without it (a test's) remembers nothing.
    void StartWith(const QStringList& paths);
    void OpenPriceFile(const QString& path) { OpenPriceFiles({path}); }
    // F5, and by itself within 2 s of a change to what was opened (a file
    // written, added to or removed from a folder): what was last opened,
    // read again on the reading thread.
    void ReadAgain();
    ~Form1() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void SetUpFrame();
    QWidget* AddControl(const form1::Control& control);
    QWidget* AddLabel(const form1::Control& control);
    QWidget* AddEntry(const form1::Control& control);
    QWidget* AddHomePageLink(const form1::Control& control);
    void ShowMessage(const QString& text);
    void ShowRewritten(QLineEdit* entry, const std::optional<std::string>& rewritten);
    void EntryChanged();
    void ShowVerdictTip(const QString& text);

    void AskForPriceFile();
    void Watch();
    void WatchFilesOf(const std::vector<StockRow>& rows);
    void ShowFault(const std::string& line);
    void TakeRows();
    void ShowList(std::vector<StockRow> rows, std::size_t files, bool done);
    void RememberListPlace();
    void Choose(const StockRow& row);
    void RefillFrom(const std::vector<StockRow>& rows);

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

    std::unique_ptr<ListLoading> loading_;
    QStringList opened_;  // what ReadAgain reads
    bool reading_again_ = false;
    bool again_asked_ = false;  // the next opening is ReadAgain's
    std::vector<StockRow> read_again_;  // the rows read again so far, to find the one the boxes hold
    // The row the boxes were filled from, while they hold what it gave.
    std::optional<StockOfRow> filled_from_;
    QFileSystemWatcher* watcher_ = nullptr;
    QTimer* changed_ = nullptr;  // a burst of changes, as an export writes a file, is read again once
    bool lone_file_ = false;  // the loading is of one file, which may go straight into the window
    std::vector<StockRow> lone_rows_;
    bool list_follows_lone_file_ = false;  // the list was in view when the lone file was opened
    StockListWindow* list_ = nullptr;
    QString lastFolder_;  // where Ctrl+O starts
    bool filling_ = false;  // the program, not the user, is writing the entries
    bool verdict_shown_ = false;  // a forecast's verdict, not the prompt
    bool verdict_stale_ = false;  // a box has changed since
    bool remembering_ = false;  // StartWith was called
    bool reopening_ = false;  // what is being read was remembered, not asked for
};
