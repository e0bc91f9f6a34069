/*
 * Colours the shop's tabs and shows the page of the chosen one, starting with index 2.
 */
#include "menu/ChangeStoreTabsColor.h"

namespace kestrova {

void ChangeStoreTabsColor::start() {
    // Has to run before SetSelectectedTab paints the tabs: the third tab's own colour becomes the
    // colour of the chosen one.
    if (tabs.size() > 2)
        if (const Image* third = tabs[2].get()) normalColor = third->color;
    SetSelectectedTab(2);
}

void ChangeStoreTabsColor::SetSelectectedTab(int index) {
    selected_ = index;
    for (std::size_t i = 0; i < tabs.size(); ++i)
        if (Image* tab = tabs[i].get()) tab->color = static_cast<int>(i) == index ? normalColor : otherColor;
    for (std::size_t i = 0; i < pages.size(); ++i)
        if (Node* page = pages[i].get()) page->setActive(static_cast<int>(i) == index);
}

}  // namespace kestrova
