// The per-account archive reader, on an archive file with any content.

#include "FuzzSupport.h"

#include "KMCustomerModels.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzzsupport::init();
    static const QString path = fuzzsupport::scratchPath(QStringLiteral("ActivityList"));
    fuzzsupport::writeFile(path, fuzzsupport::bytes(data, size));
    KMActivityListModel::unarchiveList(path);
    return 0;
}
