#include "main_window_qt/form1.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QShortcut>

#include "forecast/forecast.h"
#include "main_window/forecast_click.h"
#include "main_window/form1_design.h"
#include "main_window/price_file_forecast.h"
#include "main_window_qt/browser_panel.h"
#include "main_window_qt/default_browser.h"
#include "main_window_qt/entry_paste_limit.h"
#include "main_window_qt/hand_cursor.h"
#include "main_window_qt/link_label.h"
#include "main_window_qt/stock_chooser_dialog.h"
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

// The first local file a drag carries, or none.
std::optional<QString> DraggedFile(const QMimeData* data) {
    if (data == nullptr || !data->hasUrls()) return std::nullopt;
    for (const QUrl& url : data->urls()) {
        if (url.isLocalFile()) return url.toLocalFile();
    }
    return std::nullopt;
}

// "株価ファイル (CSV・TSV・テキスト) (*.csv *.tsv *.txt);;すべてのファイル (*)"
QString FileDialogFilter() {
    QStringList filters;
    for (const FileType& type : kFileTypes) {
        filters << FromUtf8(type.name) + " (" + FromUtf8(type.patterns).replace(';', ' ') + ")";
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
    entry->setAlignment(Qt::AlignCenter);
    if (control.background == form1::Background::kWhiteFill) SetColour(entry, QPalette::Base, form1::kWhite);
    return entry;
}

// A rewritten entry shows its beginning, where a long number's digits are.
void Form1::ShowRewritten(QLineEdit* entry, const std::optional<std::string>& rewritten) {
    if (!rewritten) return;
    entry->setText(FromUtf8(*rewritten));
    entry->setCursorPosition(0);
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
        if (DraggedFile(drag->mimeData())) {
            drag->acceptProposedAction();
            return true;
        }
    }
    if (event->type() == QEvent::Drop) {
        auto* drop = static_cast<QDropEvent*>(event);
        if (const std::optional<QString> file = DraggedFile(drop->mimeData())) {
            drop->acceptProposedAction();
            OpenPriceFile(*file);
            return true;
        }
    }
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
    if (DraggedFile(event->mimeData())) event->acceptProposedAction();
}

void Form1::dropEvent(QDropEvent* event) {
    if (const std::optional<QString> file = DraggedFile(event->mimeData())) {
        event->acceptProposedAction();
        OpenPriceFile(*file);
    }
}

void Form1::AskForPriceFile() {
    const QString file = QFileDialog::getOpenFileName(this, FromUtf8(kOpenFileTitle), QString(), FileDialogFilter());
    if (!file.isEmpty()) OpenPriceFile(file);
}

void Form1::ShowFault(const std::string& line) {
    QMessageBox::warning(this, FromUtf8(kFaultTitle), FromUtf8(line));
}

void Form1::OpenPriceFile(const QString& path) {
    FileWindow window;
    window.show_fault = [this](const std::string& line) { ShowFault(line); };
    window.choose_stock = [this](const std::vector<StockChoice>& choices) { return ChooseStock(this, choices); };
    window.set_entries = [this](const std::array<std::string, 6>& entries) {
        for (std::size_t day = 0; day < forecast::kDays; ++day) {
            owarine[day]->setText(FromUtf8(entries[2 * day]));
            dekidaka[day]->setText(FromUtf8(entries[2 * day + 1]));
        }
    };
    window.press_forecast = [this] { yosoku_Click(); };
    window.add_record = [this](const std::string& record) {
        const QString why = 予想->toolTip() + "\n\n" + FromUtf8(record);
        予想->setToolTip(why);
        予想->setAccessibleDescription(why);
    };
    OpenPriceFileInto(QFile::encodeName(path).toStdString(), window);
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
    予想->setToolTip(FromUtf8(click.why));
    予想->setAccessibleDescription(FromUtf8(click.why));
}

void Form1::Label3_Click() {
    OpenInDefaultBrowser(siteRoot_);
}
