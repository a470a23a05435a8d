#include "main_window_qt/form1.h"

#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemWatcher>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QShortcut>
#include <QStandardPaths>
#include <QTimer>

#include "forecast/forecast.h"
#include "main_window/forecast_click.h"
#include "main_window/form1_design.h"
#include "main_window/list_place.h"
#include "main_window/remembered.h"
#include "main_window/row_forecast.h"
#include "main_window/stock_rows.h"
#include "main_window_qt/browser_panel.h"
#include "main_window_qt/default_browser.h"
#include "main_window_qt/entry_paste_limit.h"
#include "main_window_qt/hand_cursor.h"
#include "main_window_qt/link_label.h"
#include "main_window_qt/remembered_settings.h"
#include "main_window_qt/stock_list_window.h"
#include "main_window_qt/title_bar.h"

namespace {

// The layout was drawn in twips; Qt scales device-independent pixels on
// denser screens, so the rectangles are taken at 96 dots per inch.
QRect Pixels(const form1::Twips& twips) {
    return {form1::ToPixels(twips.left, 96), form1::ToPixels(twips.top, 96),
            form1::ToPixels(twips.width, 96), form1::ToPixels(twips.height, 96)};
}

QColor FromColour(form1::Colour bgr) { return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF); }

Qt::Alignment FromAlign(form1::Align align) {
    switch (align) {
        case form1::Align::kLeft: return Qt::AlignLeft;
        case form1::Align::kCenter: return Qt::AlignHCenter;
        case form1::Align::kRight: return Qt::AlignRight;
    }
    return Qt::AlignLeft;
}

// "ＭＳ Ｐゴシック" where it exists, else a gothic with the same metrics, so the
// captions fit the layout as drawn.
QFont Gothic(int points) {
    QFont font;
    font.setFamilies({QString::fromUtf8(form1::kLinkFontFamily.data(), form1::kLinkFontFamily.size()),
                      "MS PGothic", "IPAPGothic", "IPAexGothic", "Noto Sans CJK JP", "Droid Sans Fallback"});
    font.setPointSize(points);
    return font;
}

QString FromUtf8(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QString Indexed(const char* name, std::size_t day) {
    return QStringLiteral("%1(%2)").arg(QLatin1String(name)).arg(day);
}

// Wayland leaves the frame to the program, and Qt's own frame there offers
// minimize and maximize boxes whatever the window's flags say; a maximized
// window of fixed size is a protocol error that ends the program.
bool DrawsItsOwnFrame() { return QGuiApplication::platformName().startsWith(u"wayland"); }

// The local files and folders a drag carries.
QStringList DraggedFiles(const QMimeData* data) {
    QStringList files;
    if (data == nullptr || !data->hasUrls()) return files;
    for (const QUrl& url : data->urls()) {
        if (url.isLocalFile()) files << url.toLocalFile();
    }
    return files;
}

// "株価ファイル (CSV・TSV・テキスト) (*.csv *.tsv *.txt);;すべてのファイル (*)"
QString FileDialogFilter() {
    QStringList filters;
    for (const FileType& type : kFileTypes) {
        QStringList patterns;
        for (const std::string_view extension : type.extensions) patterns << "*." + FromUtf8(extension);
        if (patterns.empty()) patterns << "*";
        filters << FromUtf8(type.name) + " (" + patterns.join(' ') + ")";
    }
    return filters.join(";;");
}

QIcon WindowIcon() {
    QIcon icon;
    for (const char* size : {"32", "64", "128"}) {
        icon.addFile(QStringLiteral(":/icons/yotsubane-%1.png").arg(QLatin1String(size)));
    }
    icon.addFile(":/icons/yotsubane.svg");
    return icon;
}

void SetColour(QWidget* widget, QPalette::ColorRole role, form1::Colour colour) {
    QPalette palette = widget->palette();
    palette.setColor(role, FromColour(colour));
    widget->setPalette(palette);
}

}  // namespace

Form1::Form1(const QUrl& siteRoot, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint),
      siteRoot_(siteRoot) {
    SetUpFrame();
    QWidget* previous = nullptr;
    for (const form1::Control& control : form1::kControls) {
        QWidget* widget = AddControl(control);
        widget->setObjectName(FromUtf8(control.name));
        widget->setGeometry(Pixels(control.rect));
        if (!control.accessible_name.empty()) widget->setAccessibleName(FromUtf8(control.accessible_name));
        // Labels never take the focus; the others follow the drawn order.
        if (widget->focusPolicy() == Qt::NoFocus) continue;
        if (previous != nullptr) setTabOrder(previous, widget);
        previous = widget;
    }
    for (std::size_t day = 0; day < forecast::kDays; ++day) {
        owarine[day] = findChild<QLineEdit*>(Indexed("owarine", day));
        dekidaka[day] = findChild<QLineEdit*>(Indexed("dekidaka", day));
    }
    予想 = findChild<QLabel*>("予想");
    ShowMessage(FromUtf8(form1::kPrompt));
    owarine[0]->setFocus();

    connect(yosoku, &QPushButton::clicked, this, &Form1::yosoku_Click);
    connect(new QShortcut(QKeySequence::Open, this), &QShortcut::activated, this, &Form1::AskForPriceFile);
    // F5 reads what was opened again, here and in the list.
    auto* again = new QShortcut(QKeySequence::Refresh, this);
    again->setContext(Qt::ApplicationShortcut);
    connect(again, &QShortcut::activated, this, &Form1::ReadAgain);
    watcher_ = new QFileSystemWatcher(this);
    changed_ = new QTimer(this);
    changed_->setSingleShot(true);
    changed_->setInterval(500);
    connect(changed_, &QTimer::timeout, this, &Form1::ReadAgain);
    connect(watcher_, &QFileSystemWatcher::fileChanged, changed_, qOverload<>(&QTimer::start));
    connect(watcher_, &QFileSystemWatcher::directoryChanged, changed_, qOverload<>(&QTimer::start));
    setAcceptDrops(true);
    connect(Label3, &LinkLabel::clicked, this, &Form1::Label3_Click);
    Form1_Load();
}

void Form1::SetUpFrame() {
    setObjectName("Form1");
    setWindowTitle(FromUtf8(form1::kCaption));
    setWindowIcon(WindowIcon());
    const QSize clientSize = Pixels(form1::kClientArea).size();
    if (DrawsItsOwnFrame()) {
        setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
        setFixedSize(clientSize + QSize(0, TitleBar::kHeight));
        new TitleBar(this);
        client_ = new QWidget(this);
        client_->setGeometry({QPoint(0, TitleBar::kHeight), clientSize});
    } else {
        setFixedSize(clientSize);
        client_ = this;
    }
    setFont(Gothic(9));
    SetColour(this, QPalette::Window, form1::kBackground);
    SetColour(this, QPalette::WindowText, form1::kWhite);
    setAutoFillBackground(true);
}

QWidget* Form1::AddControl(const form1::Control& control) {
    switch (control.kind) {
        case form1::Kind::kLabel: return AddLabel(control);
        case form1::Kind::kTextBox: return AddEntry(control);
        case form1::Kind::kCommandButton:
            yosoku = new QPushButton(FromUtf8(control.caption), client_);
            yosoku->setAutoDefault(false);  // never the default button: Enter in an entry does nothing
            yosoku->installEventFilter(this);
            return yosoku;
        case form1::Kind::kLink: return AddHomePageLink(control);
        case form1::Kind::kWebBrowser: Web = new BrowserPanel(client_); return Web;
    }
    return nullptr;
}

QWidget* Form1::AddHomePageLink(const form1::Control& control) {
    Label3 = new LinkLabel(siteRoot_.toString(), client_);
    Label3->setAlignment(FromAlign(control.align) | Qt::AlignTop);
    QFont font = Gothic(form1::kLinkFontPoints);
    font.setUnderline(true);
    Label3->setFont(font);
    SetColour(Label3, QPalette::WindowText, control.text_colour);
    Label3->setToolTip(FromUtf8(form1::kLinkToolTip));
    Label3->setAccessibleDescription(FromUtf8(form1::kLinkToolTip));
    Label3->setCursor(PointingHandCursor());
    return Label3;
}

QWidget* Form1::AddLabel(const form1::Control& control) {
    auto* label = new QLabel(FromUtf8(control.caption), client_);
    label->setAlignment(FromAlign(control.align) | Qt::AlignTop);
    SetColour(label, QPalette::WindowText, control.text_colour);
    return label;
}

QWidget* Form1::AddEntry(const form1::Control& control) {
    auto* entry = new QLineEdit(client_);
    entry->installEventFilter(this);  // a file dropped on an entry is opened, not typed in
    LimitPastes(entry);
    connect(entry, &QLineEdit::textChanged, this, &Form1::EntryChanged);
    entry->setAlignment(Qt::AlignCenter);
    if (control.background == form1::Background::kWhiteFill) SetColour(entry, QPalette::Base, form1::kWhite);
    return entry;
}

// A rewritten entry shows its beginning, where a long number's digits are.
void Form1::ShowRewritten(QLineEdit* entry, const std::optional<std::string>& rewritten) {
    if (!rewritten) return;
    const bool filling = std::exchange(filling_, true);
    entry->setText(FromUtf8(*rewritten));
    filling_ = filling;
    entry->setCursorPosition(0);
}

// An entry changed by the user, typed or through a screen reader: the
// entries are no longer the file's, and the verdict is the old values'.
void Form1::EntryChanged() {
    if (filling_) return;
    filled_from_.reset();  // the user's own now: reading again leaves the boxes alone
    setWindowTitle(FromUtf8(form1::kCaption));
    if (!verdict_shown_ || verdict_stale_) return;
    verdict_stale_ = true;
    SetColour(予想, QPalette::WindowText, form1::kStaleVerdictColour);
    ShowVerdictTip(FromUtf8(form1::kStaleVerdictDescription));
}

void Form1::ShowVerdictTip(const QString& text) {
    予想->setToolTip(text);
    予想->setAccessibleDescription(text);
}

// The label keeps its left edge and takes the size of each new text.
void Form1::ShowMessage(const QString& text) {
    予想->setText(text);
    予想->adjustSize();
}

// Enter on the focused button presses it, as on Windows; the button is still
// not the window's default, so Enter typed into an entry does nothing.
bool Form1::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove) {
        auto* drag = static_cast<QDragMoveEvent*>(event);
        if (!DraggedFiles(drag->mimeData()).empty()) {
            drag->acceptProposedAction();
            return true;
        }
    }
    if (event->type() == QEvent::Drop) {
        auto* drop = static_cast<QDropEvent*>(event);
        if (const QStringList files = DraggedFiles(drop->mimeData()); !files.empty()) {
            drop->acceptProposedAction();
            OpenPriceFiles(files);
            return true;
        }
    }
    if (watched == list_ && event->type() == QEvent::Hide) RememberListPlace();
    if (watched == yosoku && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            if (!key->isAutoRepeat()) yosoku->click();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void Form1::dragEnterEvent(QDragEnterEvent* event) {
    if (!DraggedFiles(event->mimeData()).empty()) event->acceptProposedAction();
}

void Form1::dropEvent(QDropEvent* event) {
    if (const QStringList files = DraggedFiles(event->mimeData()); !files.empty()) {
        event->acceptProposedAction();
        OpenPriceFiles(files);
    }
}

// The dialog starts in Documents, then where the last file came from.
void Form1::AskForPriceFile() {
    const QString folder =
        lastFolder_.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) : lastFolder_;
    const QStringList files = QFileDialog::getOpenFileNames(this, FromUtf8(kOpenFileTitle), folder, FileDialogFilter());
    if (files.empty()) return;
    lastFolder_ = QFileInfo(files.front()).absolutePath();
    OpenPriceFiles(files);
}

void Form1::ShowFault(const std::string& line) {
    QMessageBox::warning(this, FromUtf8(FaultTitle()), FromUtf8(line));
}

Form1::~Form1() = default;

void Form1::ReadAgain() {
    if (opened_.isEmpty()) return;
    const std::optional<StockOfRow> filled = filled_from_;
    again_asked_ = true;
    OpenPriceFiles(opened_);
    filled_from_ = filled;
}

// What was opened is watched: a folder's changes are its files added and
// removed, a file's its writes. The files of a folder are watched as their
// rows come, so that the window never lists a folder itself; the system's
// watches are few, so beyond the first thousand files a change shows when
// the folder's own does, or on F5.
void Form1::Watch() {
    if (const QStringList watched = watcher_->files() + watcher_->directories(); !watched.isEmpty()) {
        watcher_->removePaths(watched);
    }
    watcher_->addPaths(opened_);
}

void Form1::WatchFilesOf(const std::vector<StockRow>& rows) {
    constexpr qsizetype kMostWatched = 1000;
    QStringList files;
    const QStringList watched = watcher_->files();
    for (const StockRow& row : rows) {
        if (watched.size() + files.size() >= kMostWatched) break;
        const QString file = QFile::decodeName(row.stock.file.c_str());
        if (!file.isEmpty() && !watched.contains(file) && !files.contains(file)) files << file;
    }
    if (!files.isEmpty()) watcher_->addPaths(files);
}

void Form1::StartWith(const QStringList& paths) {
    if (const std::optional<ScreenBox> place = RememberedPlace(kMainPlaceName)) {
        if (const std::optional<ScreenBox> kept = KeptAt(FrameOf(this), *place, WorkAreas(this))) move(kept->left, kept->top);
    }
    remembering_ = true;
    const QStringList opened = paths.isEmpty() ? RememberedOpened() : paths;
    if (opened.isEmpty()) return;
    QTimer::singleShot(0, this, [this, opened, reopening = paths.isEmpty()] {
        OpenPriceFiles(opened);
        reopening_ = reopening;
    });
}

void Form1::closeEvent(QCloseEvent* event) {
    if (remembering_) {
        RememberPlace(kMainPlaceName, FrameOf(this));
        if (list_ != nullptr && list_->isVisible()) RememberListPlace();
    }
    QWidget::closeEvent(event);
}

void Form1::RememberListPlace() {
    if (remembering_ && list_ != nullptr) RememberPlace(kListPlaceName, FrameOf(list_));
}

void Form1::OpenPriceFiles(const QStringList& paths) {
    reading_again_ = std::exchange(again_asked_, false);
    reopening_ = false;
    if (remembering_ && !reading_again_) RememberOpened(paths);
    filled_from_.reset();
    std::vector<std::string> files;
    for (const QString& path : paths) files.push_back(QFile::encodeName(path).toStdString());
    opened_ = paths;
    Watch();
    lone_file_ = files.size() == 1 && !QFileInfo(paths.front()).isDir();
    lone_rows_.clear();
    // Any new opening replaces the list: a market file opened over
    // yesterday's list once listed every code twice. A lone file with the
    // list in view goes into it too, so that the list never stays half read.
    const bool list_in_view = list_ != nullptr && list_->isVisible();
    const auto opening = reading_again_ ? StockListWindow::Opening::kAgain : StockListWindow::Opening::kNew;
    if (list_ != nullptr) list_->Clear(opening);
    if (!lone_file_ || list_in_view) ShowList({}, 0, false);
    list_follows_lone_file_ = list_in_view;
    // The reading thread only posts a call here; the loading it belongs to
    // goes before the window does, and stops its calls first.
    loading_ = std::make_unique<ListLoading>(std::move(files), [this] {
        QMetaObject::invokeMethod(this, &Form1::TakeRows, Qt::QueuedConnection);
    });
}

void Form1::TakeRows() {
    if (!loading_) return;
    ListLoading::Taken taken = loading_->Take();
    if (!lone_file_) {
        WatchFilesOf(taken.rows);
        if (reading_again_) {
            for (const StockRow& row : taken.rows) read_again_.push_back(row);
            if (taken.done) RefillFrom(std::exchange(read_again_, {}));
        }
        return ShowList(std::move(taken.rows), taken.files, taken.done);
    }
    for (StockRow& row : taken.rows) lone_rows_.push_back(std::move(row));
    if (!taken.done) return;
    if (reading_again_) {
        // A lone file read again refills the boxes only where they are still
        // its, and never says its fault in a box: it may be half written.
        if (lone_rows_.size() > 1 || list_follows_lone_file_) ShowList(lone_rows_, taken.files, true);
        return RefillFrom(lone_rows_);
    }
    if (lone_rows_.size() > 1) return ShowList(std::move(lone_rows_), taken.files, true);
    if (list_follows_lone_file_) ShowList(lone_rows_, taken.files, true);
    if (lone_rows_.empty()) return;
    // A remembered file since gone is said where the user will look, once.
    if (lone_rows_.front().fault && reopening_) return ShowList(std::move(lone_rows_), taken.files, true);
    if (lone_rows_.front().fault) return ShowFault(*lone_rows_.front().fault);
    Choose(lone_rows_.front());
}

// The list, emptied for a new opening or with more rows.
void Form1::ShowList(std::vector<StockRow> rows, std::size_t files, bool done) {
    if (list_ == nullptr) {
        list_ = new StockListWindow(this);
        connect(list_, &StockListWindow::chosen, this, &Form1::Choose);
        list_->installEventFilter(this);
    }
    if (files == 0) list_->Clear(reading_again_ ? StockListWindow::Opening::kAgain : StockListWindow::Opening::kNew);
    list_->AddRows(std::move(rows), files, done);
    if (!list_->isVisible()) {
        // Beside or under the window, covering nothing of it, every column in view where there is room.
        const std::vector<ScreenBox> rooms = WorkAreas(this);  // this window's screen first
        const int dpi = logicalDpiX();
        const std::optional<ScreenBox> remembered = remembering_ ? RememberedPlace(kListPlaceName) : std::nullopt;
        const std::optional<ScreenBox> kept = remembered ? KeptOnScreen(*remembered, rooms) : std::nullopt;
        const ScreenBox place =
            kept ? *kept : PlaceList(FrameOf(this), rooms.front(), WantedListSize(dpi), LeastListSize(dpi), 8);
        // The place is the frame's: the frame's own edges come off the size.
        list_->resize(place.width(), place.height());
        list_->move(place.left, place.top);
        list_->show();
        const QSize frame = list_->frameGeometry().size() - list_->size();
        list_->resize(std::max(place.width() - frame.width(), 1), std::max(place.height() - frame.height(), 1));
    }
    // The keyboard goes to the list, where the user will choose.
    // Read again by itself, the list leaves the keyboard where the user is.
    if (files == 0 && !reading_again_) list_->activateWindow();
}

void Form1::Choose(const StockRow& row) {
    const std::optional<FileForecast> forecast = ForecastOf(row);
    if (!forecast) return ShowFault(*row.fault);
    const bool filling = std::exchange(filling_, true);
    for (std::size_t day = 0; day < forecast::kDays; ++day) {
        owarine[day]->setText(FromUtf8(forecast->entries[2 * day]));
        dekidaka[day]->setText(FromUtf8(forecast->entries[2 * day + 1]));
    }
    filling_ = filling;
    yosoku_Click();
    ShowVerdictTip(予想->toolTip() + "\n\n" + FromUtf8(forecast->record));
    setWindowTitle(FromUtf8(forecast->title));
    filled_from_ = StockOf(row);
    if (list_ != nullptr) list_->ShowPicture(*filled_from_);
}

// Read again, the stock the boxes were filled from fills them again, unless
// the user has typed in them since.
void Form1::RefillFrom(const std::vector<StockRow>& rows) {
    if (!filled_from_) return;
    if (const StockRow* row = RowOfStock(rows, *filled_from_)) Choose(*row);
}

void Form1::Form1_Load() {
    Web->Navigate(siteRoot_.resolved(QUrl("koukoku.html")));
}

void Form1::yosoku_Click() {
    std::array<std::string, 6> entries;
    for (std::size_t day = 0; day < forecast::kDays; ++day) {
        entries[2 * day] = owarine[day]->text().toStdString();
        entries[2 * day + 1] = dekidaka[day]->text().toStdString();
    }
    const ForecastClick click = OnForecastClick(entries);
    // An entry the engine left as it was keeps its exact text, undo history
    // and cursor.
    for (std::size_t day = 0; day < forecast::kDays; ++day) {
        ShowRewritten(owarine[day], click.rewritten[2 * day]);
        ShowRewritten(dekidaka[day], click.rewritten[2 * day + 1]);
    }
    ShowMessage(FromUtf8(click.verdict));
    ShowVerdictTip(FromUtf8(click.why));
    verdict_shown_ = true;
    verdict_stale_ = false;
    SetColour(予想, QPalette::WindowText, form1::kControls[form1::IndexOf("予想")].text_colour);
}

void Form1::Label3_Click() {
    OpenInDefaultBrowser(siteRoot_);
}
