#pragma once
#include <vector>

#include "platform/Behaviour.h"
#include "platform/Components.h"

namespace kestrova {

// The shop's tabs: the chosen one keeps its own colour, the others turn dark
// blue, and the chosen tab's page is the one shown.
class ChangeStoreTabsColor : public Behaviour {
public:
    std::vector<Ref<Image>> tabs;
    std::vector<Ref<Node>> pages;  // by tab
    Color normalColor{255, 255, 255, 255};
    Color otherColor{0, 51, 120, 255};

    void start() override;
    void SetSelectectedTab(int index);
    int selected() const { return selected_; }

private:
    int selected_ = -1;
};

}  // namespace kestrova
