// What the locker client asks of the framework: the store's address from the account service's
// "GetLockerURL", and the persona, login key and service path of the connection.
#include "online/features/VoskOnlineFramework.h"

#include "base/log/Log.h"
#include "online/sdk/framework/AccountReplies.h"
#include "online/sdk/framework/AccountService.h"
#include "online/sdk/framework/ConnectionContext.h"
#include "online/sdk/framework/ConnectionManager.h"
#include "online/sdk/framework/ServiceHubImpl.h"
#include "online/sdk/framework/TitleParameters.h"
#include "online/sdk/framework/Transactor.h"
#include "online/sdk/framework/Txn.h"
#include "online/sdk/framework/VoskFrame.h"

namespace
{
Vosk::ConnectionManager* VoskOnlineLockerOnline(bool started)
{
    Vosk::ConnectionManager* manager = started ? Vosk::GetConnectionManager() : nullptr;
    return manager && manager->GetStatus() == Vosk::StatusOnline ? manager : nullptr;
}
}

bool VoskOnlineFramework::FetchLockerUrl(std::string& url, uint32_t timeoutMs)
{
    if (!VoskOnlineLockerOnline(m_started))
        return false;
    Vosk::TransactorImpl* transactor = AccountTransactor();
    if (!transactor)
        return false;
    char requestBuffer[256];
    Vosk::Txn request(requestBuffer, sizeof requestBuffer);
    Vosk::AccountService::BuildGetLockerUrl(request);
    char replyBuffer[1024];
    Vosk::Txn reply(replyBuffer, sizeof replyBuffer);
    // The wait runs the framework's idle, which may close the connection under it: the result
    // then says so, and nothing of the transactor is touched afterwards.
    const int32_t error = transactor->Block(request, reply, timeoutMs);
    QM_LOG(OnlineFeatures, u"Online login: locker address (%d)", error);
    if (error != 0)
        return false;
    Vosk::LockerAddress address;
    address.Read(reply);
    if (!address.url[0])
        return false;
    url = address.url;
    return true;
}

bool VoskOnlineFramework::GetLockerUser(std::string& persona, std::string& loginKey, std::string& servicePath) const
{
    Vosk::ConnectionManager* manager = VoskOnlineLockerOnline(m_started);
    const TitleParameters* parameters = TitleParameters::Get();
    if (!manager || !parameters)
        return false;
    const char* name = manager->Context().personaName;
    const char* key = manager->GetPersonaLoginKey();
    if (!name[0] || !key || !key[0])
        return false;
    persona = name;
    loginKey = key;
    // The names the connection presented itself by in its greeting.
    servicePath.clear();
    for (const char* part : {parameters->serverInfo.clientString.Get(), parameters->titleInfo.sku.Get(),
                             parameters->serverInfo.clientType.Get()})
        if (part[0])
            servicePath += std::string("/") + part;
    return !servicePath.empty();
}
