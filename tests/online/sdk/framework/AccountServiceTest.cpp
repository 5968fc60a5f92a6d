// The account service's request bodies line by line for each builder rule (the login's two forms,
// the optional and gender fields, the update without a date, the look-ups and their refusal of
// mixed lists), and its replies read into records: the defaults of missing fields, the country
// list with its age checks around the limit, the list readers, the field-error walks and the
// wiping of login secrets.
#include "online/sdk/framework/AccountReplies.h"
#include "online/sdk/framework/AccountService.h"

#include "online/sdk/framework/Txn.h"
#include "online/sdk/framework/VoskDate.h"
#include "online/sdk/framework/VoskFrame.h"
#include "online/sdk/kit/KitLink.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace
{
void* AccountTestAllocate(size_t size, const char*, int32_t)
{
    return std::malloc(size);
}

void AccountTestRelease(void* block, int32_t)
{
    std::free(block);
}

class AccountServiceTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { AllocatorImpl::Init(AccountTestAllocate, AccountTestRelease); }

    static std::string Body(const Vosk::Txn& record)
    {
        std::vector<char> text(static_cast<size_t>(record.Length()) + 1, 0);
        record.CopyOut(text.data(), static_cast<int32_t>(text.size()));
        return std::string(text.data(), static_cast<size_t>(record.Length()));
    }
};

// A reply body read in place, as the transactor hands it over.
struct AccountReply
{
    explicit AccountReply(const std::string& text) : bytes(text.begin(), text.end())
    {
        bytes.push_back(0);
    }
    std::vector<char> bytes;
    Vosk::Txn& Record()
    {
        if (!txn)
            txn = std::make_unique<Vosk::Txn>(bytes.data(), static_cast<int32_t>(bytes.size()), Vosk::Txn::KeepText{});
        return *txn;
    }
    std::unique_ptr<Vosk::Txn> txn;
};

Vosk::VoskDate AccountTestDate(int32_t month, int32_t day, int32_t year)
{
    Vosk::VoskDate date;
    date.SetDate(month, day, year);
    return date;
}
}

TEST_F(AccountServiceTest, BuildersWriteTheirLinesInOrder)
{
    const Vosk::VoskDate born = AccountTestDate(3, 10, 1997);
    Vosk::AccountFields full;
    full.name = "kethra";
    full.password = "pw";
    full.globalOptin = true;
    full.parentalEmail = "parent@example.org";
    full.dateOfBirth = &born;
    full.firstName = "Ket";
    full.gender = 2;
    full.city = "Quell";
    full.tosVersion = "3";
    Vosk::AccountFields bare;
    bare.name = "a";
    bare.password = "b";
    bare.gender = 1;
    const char* const keywords[] = {"moor", "fen"};
    const Vosk::AccountTextPair pairs[] = {{"k", "v"}};
    const int64_t ids[] = {5, 9000000000LL};
    const Vosk::NamespacedUserName namespaced[] = {{"cv", "kethra"}};
    const uint8_t ticket[] = {1, 2, 3};
    const std::string mac = std::string("macAddr=") + LinkMacText() + "\n";

    struct Case
    {
        const char* what;
        std::function<void(Vosk::Txn&)> build;
        std::string body;
    };
    Vosk::AccountService service(nullptr);
    const Case cases[] = {
        {"login by name (null token)",
         [&](Vosk::Txn& r) { service.BuildLogin(r, "kethra", "pw", true, nullptr, nullptr); },
         "TXN=CvLogin\nreturnEncryptedInfo=1\ncvid=kethra\npassword=pw\n" + mac},
        {"login by name (empty token)",
         [&](Vosk::Txn& r) { service.BuildLogin(r, "kethra", "pw", false, "", "7"); },
         "TXN=CvLogin\nreturnEncryptedInfo=0\ncvid=kethra\npassword=pw\n" + mac + "tosVersion=7\n"},
        {"login by token", [&](Vosk::Txn& r) { service.BuildLogin(r, "kethra", "pw", false, "tok", nullptr); },
         "TXN=CvLogin\nreturnEncryptedInfo=0\nencryptedInfo=tok\n" + mac},
        {"add account, all given", [&](Vosk::Txn& r) { Vosk::AccountService::BuildAddAccount(r, full); },
         "TXN=CvAddAccount\ncvid=kethra\npassword=pw\nglobalOptin=1\nthirdPartyOptin=0\nparentalEmail=parent@example.org\n"
         "DOBDay=10\nDOBMonth=3\nDOBYear=1997\nfirst_Name=Ket\ngender=F\ncity=Quell\ntosVersion=3\n"},
        {"add account, gender 1 gives none",
         [&](Vosk::Txn& r) {
             Vosk::AccountFields f = bare;
             f.dateOfBirth = &born;
             Vosk::AccountService::BuildAddAccount(r, f);
         },
         "TXN=CvAddAccount\ncvid=a\npassword=b\nglobalOptin=0\nthirdPartyOptin=0\nDOBDay=10\nDOBMonth=3\nDOBYear=1997\n"},
        {"update account without a date",
         [&](Vosk::Txn& r) {
             Vosk::AccountFields f = bare;
             f.gender = 3;
             f.tosVersion = "3";
             Vosk::AccountService::BuildUpdateAccount(r, f);
         },
         "TXN=CvUpdateAccount\ncvid=a\npassword=b\nglobalOptin=0\nthirdPartyOptin=0\ngender=M\n"},
        {"PS3 add account puts the ticket first",
         [&](Vosk::Txn& r) {
             Vosk::AccountFields f = bare;
             f.dateOfBirth = &born;
             Vosk::AccountService::BuildPS3AddAccount(r, ticket, 3, f);
         },
         "TXN=CvPS3AddAccount\nticket=AQID\ncvid=a\npassword=b\nglobalOptin=0\nthirdPartyOptin=0\nDOBDay=10\nDOBMonth=3\n"
         "DOBYear=1997\n"},
        {"PS3 login", [&](Vosk::Txn& r) { Vosk::AccountService::BuildPS3Login(r, ticket, 3, nullptr, "$0a"); },
         "TXN=CvPS3Login\nticket=AQID\nmacAddr=$0a\nconsoleId=012345678\n"},
        {"Xbox login", [&](Vosk::Txn& r) { Vosk::AccountService::BuildXBL360Login(r, "2", "$0a"); },
         "TXN=CvXBL360Login\nmacAddr=$0a\nconsoleId=012345678\ntosVersion=2\n"},
        {"suggestions count last",
         [&](Vosk::Txn& r) { Vosk::AccountService::BuildSuggestPersonas(r, "ket", keywords, 2, 4); },
         "TXN=CvSuggestPersonas\nname=ket\nmaxSuggestions=4\nkeywords.0=moor\nkeywords.1=fen\nkeywords.[]=2\n"},
        {"suggestions without keywords",
         [&](Vosk::Txn& r) { Vosk::AccountService::BuildSuggestPersonas(r, "ket", nullptr, 0, 4); },
         "TXN=CvSuggestPersonas\nname=ket\nmaxSuggestions=4\nkeywords.[]=0\n"},
        {"search without chunk size",
         [&](Vosk::Txn& r) { Vosk::AccountService::BuildSearchOwners(r, "ket", 2, true, 0); },
         "TXN=CvSearchOwners\nscreenName=ket\nsearchType=2\nretrieveUserIds=1\n"},
        {"search with chunk size",
         [&](Vosk::Txn& r) { Vosk::AccountService::BuildSearchOwners(r, "ket", 2, false, 50); },
         "TXN=CvSearchOwners\nscreenName=ket\nsearchType=2\nretrieveUserIds=0\nchunkSize=50\n"},
        {"encrypted token",
         [&](Vosk::Txn& r) { Vosk::AccountService::BuildCreateEncryptedToken(r, 60, pairs, 1); },
         "TXN=CvCreateEncryptedToken\nexpires=60\nattributes.[]=1\nattributes.0.name=k\nattributes.0.value=v\n"},
        {"look up by 64-bit ids",
         [&](Vosk::Txn& r) { Vosk::AccountService::BuildLookupUsers(r, ids, 2, nullptr, 0, nullptr, 0); },
         "TXN=CvLookupUserInfo\nuserInfo.[]=2\nuserInfo.0.userId=5\nuserInfo.1.userId=9000000000\n"},
        {"look up by Xbox ids",
         [&](Vosk::Txn& r) { Vosk::AccountService::BuildLookupUsers(r, nullptr, 0, nullptr, 0, ids, 1); },
         "TXN=CvLookupUserInfo\nuserInfo.[]=1\nuserInfo.0.xuid=5\n"},
        {"look up names in namespaces",
         [&](Vosk::Txn& r) { Vosk::AccountService::BuildLookupUsersInNamespaces(r, nullptr, 0, namespaced, 1); },
         "TXN=CvLookupUserInfo\nuserInfo.[]=1\nuserInfo.0.userName=kethra\nuserInfo.0.namespace=cv\n"},
        {"look up nothing", [&](Vosk::Txn& r) { Vosk::AccountService::BuildLookupUsers(r, nullptr, 0, nullptr, 0, nullptr, 0); },
         "TXN=CvLookupUserInfo\n"},
        {"own personas", [&](Vosk::Txn& r) { Vosk::AccountService::BuildGetOwnPersonas(r); },
         "TXN=CvGetPersonas\nnamespace=\n"},
        {"terms without a country", [&](Vosk::Txn& r) { Vosk::AccountService::BuildGetTos(r, nullptr); }, "TXN=CvGetTos\n"},
        {"update password",
         [&](Vosk::Txn& r) { Vosk::AccountService::BuildUpdatePassword(r, "old", "new", true); },
         "TXN=CvUpdatePassword\npassword=old\nnewPassword=new\nreturnEncryptedInfo=1\n"},
        {"account by name", [&](Vosk::Txn& r) { Vosk::AccountService::BuildGetAccountByName(r, "a", "b"); },
         "TXN=CvGetAccountByCvid\ncvid=a\npassword=b\n"},
        {"locker", [&](Vosk::Txn& r) { Vosk::AccountService::BuildGetLockerUrl(r); }, "TXN=GetLockerURL\n"},
    };
    for (const Case& c : cases)
    {
        Vosk::Txn record;
        c.build(record);
        EXPECT_EQ(Body(record), c.body) << c.what;
        EXPECT_EQ(record.error, 0) << c.what;
        EXPECT_EQ(record.tag, Vosk::ServiceTag("acct")) << c.what;
    }
}

TEST_F(AccountServiceTest, MixedLookUpListsAreRefusedBeforeAnyEntry)
{
    const int64_t ids[] = {1, 2};
    const char* const names[] = {"x"};
    Vosk::Txn record;
    Vosk::AccountService::BuildLookupUsers(record, ids, 2, names, 1, nullptr, 0);
    EXPECT_EQ(record.error, Vosk::AccountErrorMixedLists);
    EXPECT_EQ(Body(record), "TXN=CvLookupUserInfo\n");

    const Vosk::NamespacedUserId nsIds[] = {{"cv", 1}};
    const Vosk::NamespacedUserName nsNames[] = {{"cv", "x"}};
    Vosk::Txn second;
    Vosk::AccountService::BuildLookupUsersInNamespaces(second, nsIds, 1, nsNames, 1);
    EXPECT_EQ(second.error, Vosk::AccountErrorMixedLists);
    EXPECT_EQ(Body(second), "TXN=CvLookupUserInfo\n");
}

TEST_F(AccountServiceTest, CommandTableRecognisesServerTransactions)
{
    Vosk::AccountService service(nullptr);
    AccountReply reply("TXN=TransactionException\n");
    const Vosk::CommandEntry* entry = service.LookupCommand(reply.Record());
    ASSERT_NE(entry, nullptr);
    EXPECT_STREQ(entry->name, "TransactionException");
    AccountReply unknown("TXN=CvLoginX\n");
    EXPECT_EQ(service.LookupCommand(unknown.Record()), nullptr);
}

TEST_F(AccountServiceTest, LoginRepliesGiveDefaultsAndAreWiped)
{
    AccountReply full("TXN=CvLogin\nlkey=abc\nuserId=9000000000\nencryptedLoginInfo=sec%3Dret\ncvid=kethra\n");
    Vosk::LoginResult login;
    login.Read(full.Record());
    EXPECT_STREQ(login.loginKey, "abc");
    EXPECT_EQ(login.userId, 9000000000LL);
    EXPECT_STREQ(login.encryptedLoginInfo, "sec=ret");
    EXPECT_STREQ(login.accountName, "kethra");

    AccountReply sparse("TXN=CvLogin\nlkey=abc\nuserId=notanumber\n");
    login.Read(sparse.Record());
    EXPECT_STREQ(login.encryptedLoginInfo, "");
    EXPECT_EQ(login.userId, 0);
    EXPECT_STREQ(login.accountName, "");

    login.Read(full.Record());
    login.Wipe();
    EXPECT_EQ(std::memchr(login.encryptedLoginInfo, 's', sizeof login.encryptedLoginInfo), nullptr);
    EXPECT_EQ(std::memchr(login.loginKey, 'a', sizeof login.loginKey), nullptr);

    AccountReply persona("TXN=CvLoginPersona\nlkey=p\n");
    Vosk::PersonaLoginResult personaLogin;
    personaLogin.Read(persona.Record());
    EXPECT_STREQ(personaLogin.loginKey, "p");
    EXPECT_EQ(personaLogin.userId, 0);
}

TEST_F(AccountServiceTest, CountryListReadsEntriesWithDefaultsAndStopsAtItsCount)
{
    AccountReply reply("TXN=GetCountryList\ncountryList.[]=2\n"
                       "countryList.0.description=Quellmoor\ncountryList.0.ISOCode=QLM\n"
                       "countryList.0.allowEmailsDefaultValue=1\n"
                       "countryList.1.description=Fenland\ncountryList.1.ISOCode=FEN\n"
                       "countryList.1.parentalControlAgeLimit=16\ncountryList.1.registrationAgeLimit=x\n"
                       "countryList.2.description=Beyond\ncountryList.2.ISOCode=BYD\n");
    Vosk::CountryList list;
    list.Read(reply.Record());
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list.At(0)->parentalControlAgeLimit, 18);
    EXPECT_EQ(list.At(0)->registrationAgeLimit, 13);
    EXPECT_TRUE(list.At(0)->allowEmailsDefault);
    EXPECT_EQ(list.At(1)->parentalControlAgeLimit, 16);
    EXPECT_EQ(list.At(1)->registrationAgeLimit, 0);
    EXPECT_FALSE(list.At(1)->allowEmailsDefault);
    EXPECT_EQ(list.Find("BYD"), nullptr);
    EXPECT_EQ(list.Find("qlm"), nullptr);
    EXPECT_EQ(list.At(2), nullptr);

    AccountReply gap("TXN=GetCountryList\ncountryList.[]=2\ncountryList.0.ISOCode=QLM\n");
    Vosk::CountryListReader reader(gap.Record());
    Vosk::CountryRecord record;
    EXPECT_FALSE(reader.Next(record));
    EXPECT_STREQ(record.description, "");
    EXPECT_STREQ(record.isoCode, "");
}

TEST_F(AccountServiceTest, AgeChecksAroundTheLimit)
{
    // Expected answers from Python: date(1997+13, m, d) <= date(2010, 3, 10).
    AccountReply reply("TXN=GetCountryList\ncountryList.[]=1\ncountryList.0.description=Quellmoor\n"
                       "countryList.0.ISOCode=QLM\n");
    Vosk::CountryList list;
    list.Read(reply.Record());
    const Vosk::VoskDate today = AccountTestDate(3, 10, 2010);
    struct Case
    {
        int32_t day, month, year;
        bool registration, parental;
    };
    const Case cases[] = {
        {10, 3, 1997, true, false}, {11, 3, 1997, false, false}, {1, 12, 1996, true, false},
        {9, 3, 1997, true, false},  {10, 4, 1997, false, false}, {10, 3, 1992, true, true},
        {11, 3, 1992, true, false}, {10, 3, 1990, true, true},   {31, 2, 1990, false, false},
        {1, 13, 1990, false, false},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(list.PassesRegistrationAge("QLM", c.day, c.month, c.year, today), c.registration)
            << c.day << "." << c.month << "." << c.year;
        EXPECT_EQ(list.PassesParentalAge("QLM", c.day, c.month, c.year, today), c.parental)
            << c.day << "." << c.month << "." << c.year;
    }
    EXPECT_FALSE(list.PassesRegistrationAge("ZZZ", 1, 1, 1900, today));
    EXPECT_FALSE(list.PassesParentalAge("ZZZ", 1, 1, 1900, today));
}

TEST_F(AccountServiceTest, ListReadersStopAtTheirCountsAndTheIteratorRestarts)
{
    AccountReply reply("TXN=CvGetPersonas\npersonas.[]=2\npersonas.0=Ket\npersonas.1=Hra\npersonas.2=Extra\n"
                       "names.[]=1\nnames.0=Moor\n"
                       "errorContainer.0.fieldName=cvid\nerrorContainer.0.fieldError=12\n"
                       "errorContainer.1.fieldName=password\n"
                       "userInfo.[]=1\nuserInfo.0.userName=kethra\nuserInfo.0.namespace=cv\nuserInfo.0.userId=7\n"
                       "userInfo.0.xuid=9000000000\n");
    char text[16];
    Vosk::TextListReader personas(reply.Record(), "personas");
    std::vector<std::string> read;
    while (personas.Next(text, sizeof text))
        read.push_back(text);
    EXPECT_EQ(read, (std::vector<std::string>{"Ket", "Hra"}));
    Vosk::TextListReader names(reply.Record(), "names");
    ASSERT_TRUE(names.Next(text, sizeof text));
    EXPECT_STREQ(text, "Moor");

    Vosk::FieldErrorIterator errors(reply.Record());
    int32_t code = 0;
    ASSERT_TRUE(errors.Next(text, sizeof text, code));
    EXPECT_STREQ(text, "cvid");
    EXPECT_EQ(code, 12);
    ASSERT_TRUE(errors.Next(text, sizeof text, code));
    EXPECT_EQ(code, -1);
    EXPECT_FALSE(errors.Next(text, sizeof text, code));
    EXPECT_STREQ(text, "");
    ASSERT_TRUE(errors.Next(text, sizeof text, code));
    EXPECT_STREQ(text, "cvid");

    Vosk::UserListReader users(reply.Record());
    Vosk::UserRecord user;
    ASSERT_TRUE(users.Entry(0, &user));
    EXPECT_STREQ(user.userName, "kethra");
    EXPECT_EQ(user.userId, 7);
    EXPECT_EQ(user.xboxUserId, 9000000000LL);
    EXPECT_EQ(user.masterUserId, 0);
    Vosk::UserRecord untouched;
    std::strcpy(untouched.userName, "kept");
    EXPECT_FALSE(users.Entry(1, &untouched));
    EXPECT_STREQ(untouched.userName, "kept");
    EXPECT_FALSE(users.Entry(0, nullptr));
}

TEST_F(AccountServiceTest, AccountCreationErrorWalks)
{
    struct Case
    {
        const char* what;
        std::string body;
        int32_t result;
        bool parental, report;
        int32_t collected;
    };
    const Case cases[] = {
        {"too young",
         "errorContainer.0.fieldName=cvid\nerrorContainer.0.fieldError=12\nerrorContainer.1.fieldName=DOB\n"
         "errorContainer.1.fieldError=16\n",
         Vosk::AccountErrorTooYoung, false, false, 1},
        {"consent needed",
         "errorContainer.0.fieldName=cvid\nerrorContainer.0.fieldError=12\nerrorContainer.1.fieldName=dob\n"
         "errorContainer.1.fieldError=15\n",
         21, true, false, 1},
        {"parental e-mail collected",
         "errorContainer.0.fieldName=PARENTALEMAIL\nerrorContainer.0.fieldError=5\nerrorContainer.1.fieldName=dob\n"
         "errorContainer.1.fieldError=2\n",
         21, true, true, 2},
    };
    for (const Case& c : cases)
    {
        AccountReply reply("TXN=CvAddAccount\n" + c.body);
        Vosk::AccountCreationErrors errors;
        errors.Read(reply.Record());
        EXPECT_EQ(errors.result, c.result) << c.what;
        EXPECT_EQ(errors.parentalEmailNeeded, c.parental) << c.what;
        EXPECT_EQ(errors.reportList, c.report) << c.what;
        EXPECT_EQ(errors.collected.count, c.collected) << c.what;
    }

    std::string many = "TXN=CvLogin\n";
    for (int i = 0; i < 40; ++i)
        many += "errorContainer." + std::to_string(i) + ".fieldName=f" + std::to_string(i) + "\n";
    AccountReply reply(many);
    Vosk::AccountCreationErrors creation;
    creation.Read(reply.Record());
    EXPECT_EQ(creation.collected.count, Vosk::FieldErrorLimit);
    Vosk::FieldErrorList list;
    list.Read(reply.Record());
    EXPECT_EQ(list.count, Vosk::FieldErrorLimit);
    EXPECT_STREQ(list.entries[31].fieldName, "f31");
}

TEST_F(AccountServiceTest, TokenTermsAndLockerRecords)
{
    AccountReply reply("TXN=GetTelemetryToken\ntelemetryToken=AQID\nenabled=a,b\nversion=4\ntos=Be%20kind\n"
                       "url=https://files.example.org/x\n");
    Vosk::TelemetryTokenRecord token;
    token.Read(reply.Record());
    EXPECT_STREQ(token.enabled, "a,b");
    EXPECT_STREQ(token.disabled, "");
    Vosk::TosResult tos;
    tos.Read(reply.Record());
    EXPECT_STREQ(tos.version, "4");
    EXPECT_EQ(tos.text, "Be kind");
    Vosk::LockerAddress locker;
    locker.Read(reply.Record());
    EXPECT_STREQ(locker.url, "https://files.example.org/x");
}
