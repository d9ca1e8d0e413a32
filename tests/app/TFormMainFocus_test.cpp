#include "KeyClick.h"
#include "NotifierUnderTest.h"
#include "TInfoNotification.h"
#include "TextInk.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Three items of the first feed, which the selector shows at the start.
void StoreItems(const NotifierUnderTest& notifier) {
    TDataModuleBDD store(nullptr, notifier.DataFolder() + QStringLiteral("BDD.adb"));
    store.Init();
    for (int number = 1; number <= 3; ++number) {
        TInfoNotification item;
        item.SetTitle(QStringLiteral("Relevé %1").arg(number));
        item.SetDescription(QStringLiteral("Des actes retrouvés."));
        item.SetMD5(QStringLiteral("releve-%1").arg(number));
        item.SetURL(QStringLiteral("http://127.0.0.1:9/releve/%1").arg(number));
        item.SetDatePub(TDateTime::FromQDateTime(QDateTime(QDate(2024, 11, 28), QTime(12, 0))));
        store.StoreItem(&item, 1);
    }
    store.CloseDatabase();
}

double Luminance(QRgb pixel) {
    const auto channel = [](int value) {
        const double share = value / 255.0;
        return share <= 0.04045 ? share / 12.92 : std::pow((share + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(pixel)) + 0.7152 * channel(qGreen(pixel)) + 0.0722 * channel(qBlue(pixel));
}

// The pixels whose colour with the focus stands at least 3:1 in contrast against their colour
// without it: what a person sees change when the focus arrives.
int MarkedPixels(const QImage& unfocused, const QImage& focused) {
    int marked = 0;
    const QImage before = unfocused.convertToFormat(QImage::Format_RGB32);
    const QImage after = focused.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < std::min(before.height(), after.height()); ++y)
        for (int x = 0; x < std::min(before.width(), after.width()); ++x) {
            const double first = Luminance(before.pixel(x, y));
            const double second = Luminance(after.pixel(x, y));
            const double darker = std::min(first, second);
            const double lighter = std::max(first, second);
            if ((lighter + 0.05) / (darker + 0.05) >= 3.0)
                ++marked;
        }
    return marked;
}

// The part of the control that the focus is on (a list's current item, a tab bar's current
// tab, or the whole control) as it shows in its window, over what lies behind it.
QImage FocusArea(QWidget* control) {
    // The changes that the focus brings are drawn once the events it posted have run.
    QCoreApplication::processEvents();
    QWidget* painted = control;
    QRect area = control->rect();
    if (auto* list = qobject_cast<QListWidget*>(control)) {
        painted = list->viewport();
        area = list->visualItemRect(list->currentItem());
    } else if (auto* tabs = qobject_cast<QTabBar*>(control)) {
        area = tabs->tabRect(tabs->currentIndex());
    }
    QWidget* window = control->window();
    return window->grab(QRect(painted->mapTo(window, area.topLeft()), area.size())).toImage();
}

void PressTab(QWidget* window) {
    KeyClick(QApplication::focusWidget() ? QApplication::focusWidget() : window, Qt::Key_Tab);
}

TEST(MainWindowFocusTest, EveryControlOnTheTabChainShowsItsFocusInBothFontsOnBothPages) {
    NotifierTestApplication();
    ASSERT_TRUE(TextInk::RequireFonts());
    for (const char* family : TextInk::Families()) {
        SCOPED_TRACE(family);
        NotifierUnderTest notifier({}, StoreItems);
        TFormMain& form = notifier.Form();
        for (QWidget* widget : form.findChildren<QWidget*>())
            widget->setFont(TextInk::InFamily(widget->font(), family));
        form.show();
        form.activateWindow();
        ASSERT_TRUE(ProcessEventsUntil([&] { return form.isActiveWindow(); }));
        QTabBar* tabBar = form.PageControl->tabBar();
        const struct {
            QWidget* page;
            std::vector<QWidget*> chain;  // the Tab order from the tabs on
        } pages[] = {
            {form.TSNotif, {tabBar, form.ComboxFeed, form.BtRefresh, form.AdvSmoothListBoxItem}},
            {form.TSParam,
             {tabBar, form.ChkLanceAuto, form.EditNameFeed, form.EditLinkFeed, form.BtAdd, form.AdvSmoothListBox}},
        };
        for (const auto& page : pages) {
            SCOPED_TRACE(page.page->objectName().toStdString());
            form.PageControl->setCurrentWidget(page.page);
            tabBar->setFocus(Qt::TabFocusReason);
            std::vector<QImage> focused;
            for (QWidget* control : page.chain) {
                ASSERT_EQ(QApplication::focusWidget(), control) << control->objectName().toStdString();
                focused.push_back(FocusArea(control));
                PressTab(&form);
            }
            // Back at the tabs: the chain is whole. Each control as it looks without the focus.
            ASSERT_EQ(QApplication::focusWidget(), tabBar);
            std::vector<QImage> unfocused(page.chain.size());
            for (std::size_t index = 1; index < page.chain.size(); ++index)
                unfocused[index] = FocusArea(page.chain[index]);
            PressTab(&form);
            unfocused[0] = FocusArea(tabBar);
            for (std::size_t index = 0; index < page.chain.size(); ++index) {
                // At least as many pixels as a frame one pixel wide around the area.
                const int frame = 2 * (unfocused[index].width() + unfocused[index].height()) - 4;
                EXPECT_GE(MarkedPixels(unfocused[index], focused[index]), frame)
                    << page.chain[index]->objectName().toStdString();
            }
        }
    }
}

}  // namespace
