#include "tabregistry.h"

namespace corvanta::app {

std::vector<TabDescriptor> RegisteredTabs()
{
    // The six content tabs and the Upload tab are added here by their own issues.
    return {};
}

}
