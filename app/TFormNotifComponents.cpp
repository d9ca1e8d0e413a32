// The components of the pop-up window: sizes, places, fonts and colours. The window has a
// fixed size, so every component has a fixed place, worked out here once and again when the
// picture is shown or hidden; the labels fit their texts to those places.
#include <QFrame>
#include <QLabel>
#include <QTimer>
#include <QToolButton>

#include "ElidedLabel.h"
#include "GlowButtonStyle.h"
#include "NotifierIcons.h"
#include "TFormNotif.h"

namespace {

constexpr int WindowWidth = 300;
constexpr int WindowHeight = 480;
// Inner margins of the black frame panel.
constexpr int FrameLeft = 5;
constexpr int FrameTop = 4;
constexpr int FrameRight = 5;
constexpr int FrameBottom = 5;
constexpr int PanelWidth = WindowWidth - FrameLeft - FrameRight;
constexpr int TopPanelHeight = 41;
constexpr int BottomPanelHeight = 66;
constexpr int BodyPanelHeight = WindowHeight - FrameTop - FrameBottom - TopPanelHeight - BottomPanelHeight;
// The body's texts and picture keep 10 pixels from the panel's sides and bottom, and 10
// between each other (5 below one, 5 above the next).
constexpr int BodyMargin = 10;
constexpr int BodyGap = 5 + 5;
constexpr int BodyWidth = PanelWidth - 2 * BodyMargin;
constexpr int TitleHeight = 39;  // two lines
constexpr int PictureHeight = 206;
constexpr int DomainMargin = 5;
constexpr int GoToTop = 5;
constexpr int GoToHeight = 41;
// The domain's line lies below the link button, down to its bottom margin.
constexpr int DomainHeight = BottomPanelHeight - DomainMargin - (GoToTop + GoToHeight);

QFont TahomaFont(int pixelSize, bool bold = false) {
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

QWidget* WhitePanel(const char* name, QWidget* parent) {
    auto* panel = new QWidget(parent);
    panel->setObjectName(QString::fromLatin1(name));
    panel->setAutoFillBackground(true);
    QPalette palette = panel->palette();
    palette.setColor(QPalette::Window, Qt::white);
    panel->setPalette(palette);
    return panel;
}

QToolButton* GlyphButton(const char* name, const QString& glyph, int left, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setGeometry(left, 10, 30, 28);
    button->setIcon(NotifierIcon(glyph));
    button->setIconSize(QSize(18, 18));
    button->setFocusPolicy(Qt::NoFocus);
    ApplyGlowButtonStyle(button);
    return button;
}

ElidedLabel* TextLabel(const char* name, const QFont& font, int maxLines, QWidget* parent) {
    auto* label = new ElidedLabel(maxLines, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setFont(font);
    return label;
}

}  // namespace

void TFormNotif::CreateComponents() {
    setObjectName(QStringLiteral("FormNotif"));
    setWindowTitle(QStringLiteral("Notifications de Corvanelle"));
    setWindowIcon(NotifierIcon(NotifierImages::ProgramIcon));
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFixedSize(WindowWidth, WindowHeight);
    setFont(TahomaFont(11));

    // The black shows as a thin frame around the three white panels.
    AdvPanel1 = new QFrame(this);
    AdvPanel1->setObjectName(QStringLiteral("AdvPanel1"));
    AdvPanel1->setAutoFillBackground(true);
    QPalette black = AdvPanel1->palette();
    black.setColor(QPalette::Window, Qt::black);
    AdvPanel1->setPalette(black);
    AdvPanel1->setGeometry(0, 0, WindowWidth, WindowHeight);

    CreateTopPanel();
    CreateBodyPanel();
    CreateBottomPanel();

    TimerAuto = new QTimer(this);
    TimerAuto->setObjectName(QStringLiteral("TimerAuto"));
    TimerAuto->setInterval(AutoAdvanceMilliseconds);
}

void TFormNotif::CreateTopPanel() {
    PanelTop = WhitePanel("PanelTop", AdvPanel1);
    PanelTop->setGeometry(FrameLeft, FrameTop, PanelWidth, TopPanelHeight);
    BtSettings = GlyphButton("BtSettings", NotifierImages::Settings, 10, PanelTop);
    BtSettings->setToolTip(QStringLiteral("Paramètres"));
    BtPrevious = GlyphButton("BtPrevious", NotifierImages::Previous, 156, PanelTop);
    BtNext = GlyphButton("BtNext", NotifierImages::Next, 197, PanelTop);
    BtClose = GlyphButton("BtClose", NotifierImages::Close, 246, PanelTop);
}

void TFormNotif::CreateBodyPanel() {
    PanelBody = WhitePanel("PanelBody", AdvPanel1);
    PanelBody->setGeometry(FrameLeft, FrameTop + TopPanelHeight, PanelWidth, BodyPanelHeight);

    LabelTitle = TextLabel("LabelTitle", TahomaFont(15, true), 2, PanelBody);
    LabelTitle->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    LabelTitle->setGeometry(BodyMargin, BodyMargin, BodyWidth, TitleHeight);
    // Two lines whatever the font: one whose lines are taller is drawn smaller in the box. A
    // title that a smaller size shows whole (a line and a bit in a tall font) is shown whole.
    LabelTitle->SetLinesShownWhole(2);
    LabelTitle->SetShrinksToShowWhole(true);

    ImageEnView = new QLabel(PanelBody);
    ImageEnView->setObjectName(QStringLiteral("ImageEnView"));
    ImageEnView->setGeometry(BodyMargin, BodyMargin + TitleHeight + BodyGap, BodyWidth, PictureHeight);
    ImageEnView->setAlignment(Qt::AlignCenter);
    ImageEnView->setAutoFillBackground(true);
    QPalette face = ImageEnView->palette();
    face.setColor(QPalette::Window, face.color(QPalette::Button));
    ImageEnView->setPalette(face);
    ImageEnView->setVisible(false);

    LabelDesc = TextLabel("LabelDesc", TahomaFont(13), ElidedLabel::AnyNumberOfLines, PanelBody);
    LabelDesc->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    PlaceDescription();
    LabelTitle->SetFullText(QStringLiteral("Titre"));
}

// The description takes the rest of the body, below the picture when there is one. A hidden
// window gets its resize events only when shown: the caller sets the text after this.
void TFormNotif::PlaceDescription() {
    const QWidget* above = ImageEnView->isHidden() ? static_cast<QWidget*>(LabelTitle) : ImageEnView;
    const int top = above->geometry().bottom() + 1 + BodyGap;
    LabelDesc->setGeometry(BodyMargin, top, BodyWidth, BodyPanelHeight - BodyMargin - top);
}

void TFormNotif::CreateBottomPanel() {
    PanelBottom = WhitePanel("PanelBottom", AdvPanel1);
    PanelBottom->setGeometry(FrameLeft, WindowHeight - FrameBottom - BottomPanelHeight, PanelWidth, BottomPanelHeight);

    BtGoTo = new QToolButton(PanelBottom);
    BtGoTo->setObjectName(QStringLiteral("BtGoTo"));
    BtGoTo->setGeometry(181, GoToTop, 97, GoToHeight);
    BtGoTo->setText(QStringLiteral("Lire la suite"));
    BtGoTo->setFont(TahomaFont(13, true));
    BtGoTo->setFocusPolicy(Qt::NoFocus);
    ApplyGlowButtonStyle(BtGoTo);

    // One line at the bottom, as wide as the body's texts; a font whose line is taller than
    // the room below the button is drawn smaller.
    LabelDomain = TextLabel("LabelDomain", TahomaFont(12), 1, PanelBottom);
    LabelDomain->SetLinesShownWhole(1);
    LabelDomain->setAlignment(Qt::AlignCenter);
    // Grey 117 on the white panel reads at 4.6:1, above the 4.5:1 asked of small text.
    QPalette grey = LabelDomain->palette();
    grey.setColor(QPalette::WindowText, QColor(117, 117, 117));
    LabelDomain->setPalette(grey);
    LabelDomain->setGeometry(BodyMargin, GoToTop + GoToHeight, BodyWidth, DomainHeight);
    LabelDomain->SetFullText(QStringLiteral("Domaine"));
}
