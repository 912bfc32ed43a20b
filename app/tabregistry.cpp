#include "tabregistry.h"

#include "contenttabs.h"
#include "kindtab.h"
#include "transferframe.h"

namespace corvanta::app {

std::vector<TabDescriptor> RegisteredTabs()
{
    // The six content tabs share their commands and the current project through one group.
    auto group = std::make_shared<TContentTabs>();
    std::vector<TabDescriptor> tabs;
    const std::vector<KindSpec> &kinds = ContentKinds();
    for (size_t kind = 0; kind < kinds.size(); ++kind) {
        tabs.push_back({kinds[kind].objectName, kinds[kind].caption, kinds[kind].icon,
                        [group, kind](TabContext &context) { return group->create(kind, context); }});
    }
    tabs.push_back(UploadTab());
    return tabs;
}

}
