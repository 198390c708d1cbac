// The templates of the secondary dialogs: zones, geometry, colours and the device explorer.
#include <iterator>

#include "platform/user/common_controls.h"
#include "platform/user/controls.h"
#include "resources/resources.h"

namespace resources {

const ResourceEntry* SecondaryTable(std::size_t* count)
{
    *count = 0;
    return nullptr;
}

} // namespace resources
