#include "form1.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <limits>

#include "browser_panel.h"
#include "default_browser.h"
#include "forecast.h"
#include "hand_cursor.h"
#include "link_label.h"
#include "title_bar.h"

namespace {

// The layout was drawn in twips; 15 twips make one pixel at 96 dots per inch,
// and Qt scales device-independent pixels on denser screens.
constexpr int Twips(int twips) { return twips / 15; }

QRect TwipsRect(int left, int top, int width, int height) {
    return {Twips(left), Twips(top), Twips(width), Twips(height)};
}

// "ＭＳ Ｐゴシック" where it exists, else a gothic with the same metrics, so the
// captions fit the layout as drawn.
QFont Gothic(int points) {
    QFont font;
    font.setFamilies({"ＭＳ Ｐゴシック", "MS PGothic", "IPAPGothic", "IPAexGothic",
                      "Noto Sans CJK JP", "Droid Sans Fallback"});
    font.setPointSize(points);
    return font;
}

const QColor kNavy(0, 0, 64);
const QColor kLinkBlue(0, 0, 255);

constexpr int kRowStep = 420;  // twips between the rows of today, yesterday, the day before
const std::array<QString, 3> kDayNames = {"今日", "昨日", "一昨日"};

QString Indexed(const char* name, std::size_t day) {
    return QStringLiteral("%1(%2)").arg(QLatin1String(name)).arg(day);
}

QString FromUtf8(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Wayland leaves the frame to the program, and Qt's own frame there offers
// minimize and maximize boxes whatever the window's flags say; a maximized
// window of fixed size is a protocol error that ends the program.
bool DrawsItsOwnFrame() { return QGuiApplication::platformName().startsWith(u"wayland"); }

QIcon WindowIcon() {
    QIcon icon;
    for (const char* size : {"32", "64", "128"}) {
        icon.addFile(QStringLiteral(":/icons/yotsubane-%1.png").arg(QLatin1String(size)));
    }
    icon.addFile(":/icons/yotsubane.svg");
    return icon;
}

// One line per rule that held, with its weight, for the verdict's tool tip.
QString RulesThatHeld(const forecast::HeldRules& rules) {
    QStringList lines;
    for (int rule = 1; rule <= forecast::kRuleCount; ++rule) {
        if (!rules.held[static_cast<std::size_t>(rule - 1)]) continue;
        lines.append(QStringLiteral("規則%1　%2　%3")
                         .arg(rule)
                         .arg(forecast::RuleWeight(rule) > 0 ? "+1" : "-1")
                         .arg(FromUtf8(forecast::RuleDescription(rule))));
    }
    return lines.isEmpty() ? QStringLiteral("当てはまる規則はありません") : lines.join('\n');
}

}  // namespace

Form1::Form1(const QUrl& siteRoot, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint),
      siteRoot_(siteRoot) {
    SetUpFrame();
    予想 = AddLabel("予想", {}, TwipsRect(495, 540, 3825, 180), Qt::AlignHCenter);
    ShowMessage("終値と出来高を入力し、予測ボタンを押してください");
    Label2 = AddLabel("Label2", "終値", TwipsRect(1170, 1260, 1065, 225), Qt::AlignHCenter);
    Label5 = AddLabel("Label5", "出来高", TwipsRect(2955, 1260, 750, 225), Qt::AlignHCenter);
    AddEntryRows();

    yosoku = new QPushButton("予測", client_);
    yosoku->setObjectName("yosoku");
    yosoku->setGeometry(TwipsRect(2640, 3060, 1590, 330));
    yosoku->setAutoDefault(false);  // never the default button: Enter in an entry does nothing
    yosoku->installEventFilter(this);

    AddHomePageLink();

    Web = new BrowserPanel(client_);
    Web->setObjectName("Web");
    Web->setGeometry(TwipsRect(4545, 180, 2625, 4065));

    for (std::size_t day = 0; day < forecast::kDays; ++day) {
        setTabOrder(owarine[day], dekidaka[day]);
        if (day + 1 < forecast::kDays) setTabOrder(dekidaka[day], owarine[day + 1]);
    }
    setTabOrder(dekidaka[2], yosoku);
    setTabOrder(yosoku, Label3);
    setTabOrder(Label3, Web);
    owarine[0]->setFocus();

    connect(yosoku, &QPushButton::clicked, this, &Form1::yosoku_Click);
    connect(Label3, &LinkLabel::clicked, this, &Form1::Label3_Click);
    Form1_Load();
}

void Form1::SetUpFrame() {
    setObjectName("Form1");
    setWindowTitle("株価予想ソフト　ヨツバネ　Ver0.11");
    setWindowIcon(WindowIcon());
    const QSize clientSize(Twips(7335), Twips(4470));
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
    QPalette colours = palette();
    colours.setColor(QPalette::Window, kNavy);
    colours.setColor(QPalette::WindowText, Qt::white);
    setPalette(colours);
    setAutoFillBackground(true);
}

// Today, yesterday and the day before: a day name, a close and a volume each.
void Form1::AddEntryRows() {
    for (std::size_t day = 0; day < forecast::kDays; ++day) {
        const int top = 1575 + kRowStep * static_cast<int>(day);
        Label1[day] = AddLabel(Indexed("Label1", day), kDayNames[day],
                               TwipsRect(270, top + 90, 750, 330), Qt::AlignRight);
        owarine[day] = AddEntry(Indexed("owarine", day), kDayNames[day] + "の終値",
                                TwipsRect(1065, top, 1485, 330));
        dekidaka[day] = AddEntry(Indexed("dekidaka", day), kDayNames[day] + "の出来高",
                                 TwipsRect(2640, top, 1590, 330));
    }
    QPalette white = owarine[0]->palette();
    white.setColor(QPalette::Base, Qt::white);
    owarine[0]->setPalette(white);
}

void Form1::AddHomePageLink() {
    Label3 = new LinkLabel(siteRoot_.toString(), client_);
    Label3->setObjectName("Label3");
    Label3->setGeometry(TwipsRect(135, 3825, 4650, 375));
    Label3->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    QFont font = Gothic(12);
    font.setUnderline(true);
    Label3->setFont(font);
    QPalette blue = Label3->palette();
    blue.setColor(QPalette::WindowText, kLinkBlue);
    Label3->setPalette(blue);
    Label3->setToolTip("ホームページを開きます");
    Label3->setAccessibleDescription("ホームページを開きます");
    Label3->setCursor(PointingHandCursor());
}

QLabel* Form1::AddLabel(const QString& name, const QString& caption, const QRect& geometry,
                        Qt::Alignment alignment) {
    auto* label = new QLabel(caption, client_);
    label->setObjectName(name);
    label->setGeometry(geometry);
    label->setAlignment(alignment | Qt::AlignTop);
    return label;
}

QLineEdit* Form1::AddEntry(const QString& name, const QString& accessibleName,
                           const QRect& geometry) {
    auto* entry = new QLineEdit(client_);
    entry->setObjectName(name);
    entry->setAccessibleName(accessibleName);
    entry->setGeometry(geometry);
    entry->setAlignment(Qt::AlignCenter);
    // QLineEdit would otherwise cut what is typed or pasted at 32767 characters.
    entry->setMaxLength(std::numeric_limits<int>::max());
    return entry;
}

// A rewritten entry shows its beginning, where a long number's digits are.
void Form1::ShowRewritten(QLineEdit* entry, const std::string& typed, const std::string& rewritten) {
    if (rewritten == typed) return;
    entry->setText(FromUtf8(rewritten));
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

void Form1::Form1_Load() {
    Web->Navigate(siteRoot_.resolved(QUrl("koukoku.html")));
}

void Form1::yosoku_Click() {
    forecast::ForecastEntries entries;
    for (std::size_t day = 0; day < forecast::kDays; ++day) {
        entries.owarine[day] = owarine[day]->text().toStdString();
        entries.dekidaka[day] = dekidaka[day]->text().toStdString();
    }
    const forecast::ForecastEntries typed = entries;
    const forecast::ForecastResult result = forecast::RunForecast(entries);

    // An entry the engine left as it was keeps its exact text, undo history
    // and cursor.
    for (std::size_t day = 0; day < forecast::kDays; ++day) {
        ShowRewritten(owarine[day], typed.owarine[day], entries.owarine[day]);
        ShowRewritten(dekidaka[day], typed.dekidaka[day], entries.dekidaka[day]);
    }
    ShowMessage(FromUtf8(result.text));
    const QString why = result.has_verdict ? RulesThatHeld(result.rules) : QString();
    予想->setToolTip(why);
    予想->setAccessibleDescription(why);
}

void Form1::Label3_Click() {
    OpenInDefaultBrowser(siteRoot_);
}
