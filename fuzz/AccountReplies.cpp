// A peer's body as the account service's reply readers take it: the login and persona login
// results, the country list with its age checks, the persona, name and user lists, the field
// errors and the account-creation walk, the terms, token and file-store records. Nothing may read
// past the body or write past a record, whatever the counts and lengths the body claims.
#include "fuzz/FuzzOnlineReply.h"
#include "online/sdk/framework/AccountReplies.h"
#include "online/sdk/framework/ConnectionManager.h"
#include "online/sdk/framework/Txn.h"
#include "online/sdk/framework/VoskDate.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzOnlineReply fuzzReply(data, size);
    Vosk::Txn& reply = fuzzReply.Reply();

    Vosk::LoginResult login;
    login.Read(reply);
    Vosk::PersonaLoginResult persona;
    persona.Read(reply);
    Vosk::TosResult tos;
    tos.Read(reply);
    Vosk::CountryList countries;
    countries.Read(reply);
    Vosk::VoskDate today;
    today.SetDate(3, 10, 2010);
    if (const Vosk::CountryRecord* first = countries.At(0))
    {
        countries.PassesParentalAge(first->isoCode, 10, 3, 1997, today);
        countries.PassesRegistrationAge(first->isoCode, 31, 2, 1997, today);
    }
    char item[64];
    int32_t code = 0;
    for (const char* list : {"names", "personas"})
    {
        Vosk::TextListReader reader(reply, list);
        // The connection manager sizes its list from the count before it walks.
        Vosk::TextList texts;
        texts.Reserve(reader.Count());
        while (reader.Next(item, sizeof item))
            texts.Add(item);
    }
    Vosk::FieldErrorIterator errors(reply);
    for (int32_t i = 0; i < 64 && errors.Next(item, sizeof item, code); ++i)
    {
    }
    Vosk::FieldErrorList fieldErrors;
    fieldErrors.Read(reply);
    Vosk::AccountCreationErrors creation;
    creation.Read(reply);
    Vosk::UserListReader users(reply);
    Vosk::UserRecord user;
    for (int32_t i = 0; i < 64 && users.Entry(i, &user); ++i)
    {
    }
    users.Entry(users.Count(), &user);
    Vosk::TelemetryTokenRecord token;
    token.Read(reply);
    Vosk::LockerAddress locker;
    locker.Read(reply);
    return 0;
}
