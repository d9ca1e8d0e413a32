// The components of the pop-up window: sizes, places, fonts and colours.
#include <QFrame>
#include <QLabel>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "GlowButtonStyle.h"
#include "NotifierIcons.h"
#include "TFormNotif.h"

namespace {

constexpr int WindowWidth = 300;
constexpr int WindowHeight = 480;
constexpr int PictureHeight = 206;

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

QLabel* TextLabel(const char* name, const QFont& font, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setFont(font);
    // Feed texts are shown as they are, never read as markup.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

}  // namespace

void TFormNotif::CreateComponents() {
    setObjectName(QStringLiteral("FormNotif"));
    setWindowTitle(QStringLiteral("Notifications de Corvanelle"));
    setWindowIcon(NotifierIcon(NotifierImages::ProgramIcon));
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                   Qt::WindowDoesNotAcceptFocus);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFixedSize(WindowWidth, WindowHeight);
    setFont(TahomaFont(11));

    AdvPanel1 = new QFrame(this);
    AdvPanel1->setObjectName(QStringLiteral("AdvPanel1"));
    AdvPanel1->setAutoFillBackground(true);
    QPalette black = AdvPanel1->palette();
    black.setColor(QPalette::Window, Qt::black);
    AdvPanel1->setPalette(black);
    auto* formLayout = new QVBoxLayout(this);
    formLayout->setContentsMargins(0, 0, 0, 0);
    formLayout->addWidget(AdvPanel1);
    auto* panelLayout = new QVBoxLayout(AdvPanel1);
    panelLayout->setContentsMargins(5, 4, 5, 5);
    panelLayout->setSpacing(0);

    CreateTopPanel();
    CreateBodyPanel();
    CreateBottomPanel();
    panelLayout->addWidget(PanelTop);
    panelLayout->addWidget(PanelBody, 1);
    panelLayout->addWidget(PanelBottom);

    TimerAuto = new QTimer(this);
    TimerAuto->setObjectName(QStringLiteral("TimerAuto"));
    TimerAuto->setInterval(AutoAdvanceMilliseconds);
}

void TFormNotif::CreateTopPanel() {
    PanelTop = WhitePanel("PanelTop", AdvPanel1);
    PanelTop->setFixedHeight(41);
    BtSettings = GlyphButton("BtSettings", NotifierImages::Settings, 10, PanelTop);
    BtSettings->setToolTip(QStringLiteral("Paramètres"));
    BtPrevious = GlyphButton("BtPrevious", NotifierImages::Previous, 156, PanelTop);
    BtNext = GlyphButton("BtNext", NotifierImages::Next, 197, PanelTop);
    BtClose = GlyphButton("BtClose", NotifierImages::Close, 246, PanelTop);
}

void TFormNotif::CreateBodyPanel() {
    PanelBody = WhitePanel("PanelBody", AdvPanel1);
    auto* layout = new QVBoxLayout(PanelBody);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->setSpacing(10);

    LabelTitle = TextLabel("LabelTitle", TahomaFont(15, true), PanelBody);
    LabelTitle->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    LabelTitle->setFixedHeight(39);
    LabelTitle->setText(QStringLiteral("Titre"));

    ImageEnView = new QLabel(PanelBody);
    ImageEnView->setObjectName(QStringLiteral("ImageEnView"));
    ImageEnView->setFixedSize(WindowWidth - 2 * 5 - 2 * 10, PictureHeight);
    ImageEnView->setAlignment(Qt::AlignCenter);
    ImageEnView->setAutoFillBackground(true);
    QPalette face = ImageEnView->palette();
    face.setColor(QPalette::Window, face.color(QPalette::Button));
    ImageEnView->setPalette(face);
    ImageEnView->setVisible(false);

    LabelDesc = TextLabel("LabelDesc", TahomaFont(13), PanelBody);
    LabelDesc->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    LabelDesc->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);

    layout->addWidget(LabelTitle);
    layout->addWidget(ImageEnView);
    layout->addWidget(LabelDesc, 1);
}

void TFormNotif::CreateBottomPanel() {
    PanelBottom = WhitePanel("PanelBottom", AdvPanel1);
    PanelBottom->setFixedHeight(66);

    BtGoTo = new QToolButton(PanelBottom);
    BtGoTo->setObjectName(QStringLiteral("BtGoTo"));
    BtGoTo->setGeometry(181, 5, 97, 41);
    BtGoTo->setText(QStringLiteral("Lire la suite"));
    BtGoTo->setFont(TahomaFont(13, true));
    BtGoTo->setFocusPolicy(Qt::NoFocus);
    ApplyGlowButtonStyle(BtGoTo);

    LabelDomain = TextLabel("LabelDomain", TahomaFont(12), PanelBottom);
    LabelDomain->setWordWrap(false);
    LabelDomain->setAlignment(Qt::AlignCenter);
    LabelDomain->setStyleSheet(QStringLiteral("color: rgb(122, 122, 122);"));
    LabelDomain->setText(QStringLiteral("Domaine"));
    auto* layout = new QVBoxLayout(PanelBottom);
    layout->setContentsMargins(0, 5, 0, 5);
    layout->addStretch(1);
    layout->addWidget(LabelDomain);
}
