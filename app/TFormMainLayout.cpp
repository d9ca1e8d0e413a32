#include "ElidingComboBox.h"
#include "FocusMark.h"
#include "GlowButtonStyle.h"
#include "NotifierIcons.h"
#include "ScreenPlacement.h"
#include "TFormMain.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QScreen>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>

namespace {

// The tabs are 45 pixels high and the gold line under the page on show 2 more.
constexpr int TabHeight = 45;
constexpr int PageLineWidth = 2;

// Every tab has a frame of the focus mark's width, within the height above, of the colour of
// its face but where the gold underlines the page on show and where the focus mark outlines
// the tab that has the focus.
QString PagerStyle() {
    return QStringLiteral(
               "QTabWidget::pane { border: 0; background: white; }"
               "QTabBar::tab { height: %1px; margin-right: 10px; padding: 0 14px; background: #F2F2F2;"
               " color: #2E322F; border: %2px solid transparent; }"
               "QTabBar::tab:selected { background: white; border-bottom-color: #D0A53D; }"
               "QTabBar::tab:hover { background: #F7EBD0; }"
               "QTabBar::tab:focus { border-left-color: %3; border-top-color: %3; border-right-color: %3; }")
        .arg(TabHeight + PageLineWidth - 2 * FocusMarkWidth)
        .arg(FocusMarkWidth)
        .arg(FocusMarkColourName());
}

QWidget* Panel(const char* name, QWidget* parent) {
    auto* panel = new QWidget(parent);
    panel->setObjectName(QLatin1String(name));
    return panel;
}

QToolButton* Button(const char* name, const QString& text, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setText(text);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    ApplyGlowButtonStyle(button);
    return button;
}

template <typename Widget>
Widget* Named(Widget* widget, const char* name) {
    widget->setObjectName(QLatin1String(name));
    return widget;
}

// The items take the list's visible width (their delegates ask for no width of their own),
// so nothing scrolls sideways.
void FitItemsToWidth(QListWidget* list) {
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setResizeMode(QListView::Adjust);
}

QTimer* Timer(const char* name, int interval, QObject* parent) {
    auto* timer = Named(new QTimer(parent), name);
    timer->setInterval(interval);
    return timer;
}

}  // namespace

void TFormMain::CreateComponents() {
    // First, so that the icon is in the tray while the rest is being built.
    CreateTrayIcon();
    setObjectName(QStringLiteral("FormMain"));
    setWindowTitle(QStringLiteral("Notifications de Corvanelle v 6.3"));
    setWindowIcon(ProgramIcon());
    resize(348, 439);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::white);
    setPalette(palette);
    QFont font(QStringLiteral("Segoe UI"));
    font.setPixelSize(12);
    setFont(font);
    PopupMenu->setFont(font);

    ImageList1 = {DeleteSymbol(), UnreadStar()};
    PageControl = Named(new QTabWidget(this), "PageControl");
    PageControl->setStyleSheet(PagerStyle() + FocusMarkFieldStyle());
    PageControl->setDocumentMode(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(PageControl);

    CreateNotificationsPage();
    CreateSettingsPage();
    PageControl->setCurrentWidget(TSNotif);

    // Above the pager, in the top right corner; shown once an installer is waiting.
    BtUpdate = Button("BtUpdate", QStringLiteral("Mettre à jour"), this);
    BtUpdate->resize(92, 25);
    BtUpdate->setVisible(false);
    PlaceUpdateButton();

    CreateTimers();
}

void TFormMain::CreateNotificationsPage() {
    TSNotif = Panel("TSNotif", PageControl);
    PageControl->addTab(TSNotif, QStringLiteral("Notifications"));
    Panel4 = Panel("Panel4", TSNotif);
    (new QVBoxLayout(TSNotif))->setContentsMargins(0, 0, 0, 0);
    TSNotif->layout()->addWidget(Panel4);
    auto* panel4Layout = new QVBoxLayout(Panel4);
    panel4Layout->setContentsMargins(0, 0, 0, 0);
    panel4Layout->setSpacing(0);

    Panel5 = Panel("Panel5", Panel4);
    Panel5->setFixedHeight(80);
    panel4Layout->addWidget(Panel5);
    Label3 = Named(new QLabel(QStringLiteral("Liste des flux : "), Panel5), "Label3");
    ComboxFeed = Named(new ElidingComboBox(Panel5), "ComboxFeed");
    ComboxFeed->setEditable(false);
    // The selector takes the width that the panel gives it, whatever the feeds are called;
    // a long name is elided.
    ComboxFeed->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    ComboxFeed->setMinimumContentsLength(10);
    BtRefresh = Button("BtRefresh", QStringLiteral("Actualiser"), Panel5);
    QFont refreshFont(QStringLiteral("Tahoma"));
    refreshFont.setPixelSize(12);
    refreshFont.setBold(true);
    BtRefresh->setFont(refreshFont);
    auto* panel5Layout = new QGridLayout(Panel5);
    panel5Layout->setContentsMargins(10, 10, 10, 10);
    panel5Layout->addWidget(Label3, 0, 0, 1, 2);
    panel5Layout->addWidget(ComboxFeed, 1, 0);
    panel5Layout->addWidget(BtRefresh, 1, 1);
    panel5Layout->setColumnStretch(0, 1);

    AdvSmoothListBoxItem = Named(new QListWidget(Panel4), "AdvSmoothListBoxItem");
    AdvSmoothListBoxItem->setFrameShape(QFrame::NoFrame);
    AdvSmoothListBoxItem->setSpacing(5);
    FitItemsToWidth(AdvSmoothListBoxItem);
    panel4Layout->addWidget(AdvSmoothListBoxItem, 1);
}

void TFormMain::CreateAddFeedGroup() {
    GbAddFeed = Named(new QGroupBox(QStringLiteral("Ajouter un flux : "), PanelTopParam), "GbAddFeed");
    Label1 = Named(new QLabel(QStringLiteral("Nom du flux : "), GbAddFeed), "Label1");
    EditNameFeed = Named(new QLineEdit(GbAddFeed), "EditNameFeed");
    Label2 = Named(new QLabel(QStringLiteral("Lien du flux : "), GbAddFeed), "Label2");
    EditLinkFeed = Named(new QLineEdit(GbAddFeed), "EditLinkFeed");
    BtAdd = Button("BtAdd", QStringLiteral("Ajouter"), GbAddFeed);
    auto* groupLayout = new QVBoxLayout(GbAddFeed);
    for (QWidget* widget : {static_cast<QWidget*>(Label1), static_cast<QWidget*>(EditNameFeed),
                            static_cast<QWidget*>(Label2), static_cast<QWidget*>(EditLinkFeed)})
        groupLayout->addWidget(widget);
    groupLayout->addWidget(BtAdd, 0, Qt::AlignRight);
    setTabOrder(EditNameFeed, EditLinkFeed);
    setTabOrder(EditLinkFeed, BtAdd);
    auto* panelLayout = new QVBoxLayout(PanelTopParam);
    panelLayout->setContentsMargins(5, 0, 5, 0);
    panelLayout->addWidget(GbAddFeed);
}

void TFormMain::CreateSettingsPage() {
    TSParam = Panel("TSParam", PageControl);
    PageControl->addTab(TSParam, QStringLiteral("Paramétrage"));
    auto* pageLayout = new QVBoxLayout(TSParam);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    pageLayout->setSpacing(0);

    Panel3 = Panel("Panel3", TSParam);
    Panel3->setFixedHeight(33);
    ChkLanceAuto = Named(new QCheckBox(QStringLiteral("Lancer au démarrage de Windows"), Panel3), "ChkLanceAuto");
    (new QHBoxLayout(Panel3))->addWidget(ChkLanceAuto);
    Panel3->layout()->setContentsMargins(10, 0, 10, 0);
    pageLayout->addWidget(Panel3);

    PanelTopParam = Panel("PanelTopParam", TSParam);
    PanelTopParam->setFixedHeight(169);
    CreateAddFeedGroup();
    pageLayout->addWidget(PanelTopParam);

    Panel2 = Panel("Panel2", TSParam);
    GbListFeed = Named(new QGroupBox(QStringLiteral("Liste des flux : "), Panel2), "GbListFeed");
    AdvSmoothListBox = Named(new QListWidget(GbListFeed), "AdvSmoothListBox");
    AdvSmoothListBox->setFrameShape(QFrame::NoFrame);
    FitItemsToWidth(AdvSmoothListBox);
    (new QVBoxLayout(GbListFeed))->addWidget(AdvSmoothListBox);
    (new QVBoxLayout(Panel2))->addWidget(GbListFeed);
    Panel2->layout()->setContentsMargins(5, 5, 5, 5);
    pageLayout->addWidget(Panel2, 1);
}

void TFormMain::CreateTrayIcon() {
    // No menu is attached to the icon: a right button press opens PopupMenu at the cursor.
    // The menu is a window of its own, not one of this window's, so that a question this
    // window asks never blocks it; the window deletes it.
    PopupMenu = Named(new QMenu(), "PopupMenu");
    Param1 = Named(PopupMenu->addAction(QStringLiteral("Paramètres")), "Param1");
    Quitterlapplication1 = Named(PopupMenu->addAction(QStringLiteral("Quitter l'application")), "Quitterlapplication1");

    TrayIcon = Named(new QSystemTrayIcon(ProgramIcon(), this), "TrayIcon");
    TrayIcon->setToolTip(QStringLiteral("Corvanelle vous propose vos notifications de généalogie"));
    TrayIcon->setVisible(true);
}

void TFormMain::CreateTimers() {
    TimerCorvanelle = Timer("TimerCorvanelle", CorvanellePollMilliseconds, this);
    TimerAutresFlux = Timer("TimerAutresFlux", OtherFeedsPollMilliseconds, this);
    TimerUpdate = Timer("TimerUpdate", UpdateCheckMilliseconds, this);
    for (QTimer* timer : {TimerCorvanelle, TimerAutresFlux, TimerUpdate})
        timer->start();
}

void TFormMain::CentreOnScreen() {
    const QScreen* screen = this->screen();
    if (screen == nullptr)
        return;
    // The frame as the window system reports it, so that the whole window sits in the middle;
    // on a work area too small for it, its title bar and tabs stay on the screen. The corner
    // is the frame's: before the first show the window manager has not told the frame's size,
    // and a position of the window itself would put the title bar above the work area.
    const QRect workArea = screen->availableGeometry();
    QWindow* window = windowHandle();
    // The window's own frame is asked of the window system afresh; the widget's copy of it is
    // renewed only when the window moves.
    const QSize outer = window != nullptr ? window->frameGeometry().size() : frameGeometry().size();
    const QPoint corner = KeptWithin(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, outer, workArea), workArea);
    if (window != nullptr)
        window->setFramePosition(corner);
    else
        move(corner);
}

void TFormMain::PlaceUpdateButton() {
    // Anchored to the top right corner: 10 from the top, 10 from the right edge.
    BtUpdate->move(width() - BtUpdate->width() - 10, 10);
    BtUpdate->raise();
}
