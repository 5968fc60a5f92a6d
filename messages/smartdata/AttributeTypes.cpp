/*
 * Expands the class list of AttributeTypes.h into explicit instantiation definitions, which the
 * header's extern declarations rely on at link time.
 */
#include "messages/smartdata/AttributeTypes.h"

#define QM_SMARTDATA_INSTANTIATE_ATTRIBUTE(T, L, S)                                                                   \
    template class SmartData::Attribute<T, SmartData::L, SmartData::S, SmartData::ObserverNotification>;

namespace SmartData
{
QM_SMARTDATA_ATTRIBUTE_CLASSES(QM_SMARTDATA_INSTANTIATE_ATTRIBUTE)
}
