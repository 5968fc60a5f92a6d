/*
 * Turns a PlayerProfile into the bytes of a GFF V4.0 document and back, without touching the disk.
 * Write declares the struct definitions, fills the root and its lists through cursors and returns
 * the finished bytes, or an empty vector when a definition is refused. Read goes the other way in
 * stages: header, readable extent, a walk over the lists and texts it is going to take, and only
 * then the values. Both sides meet in the same labels, field types and file codes, so a change to
 * one has to be made in the other.
 */
#include "online/features/PlayerProfile.h"

#include "base/binary/ByteReader.h"
#include "base/binary/LittleEndian.h"
#include "resources/gff4/GFF4DocumentForBuild.h"
#include "resources/gff4/GFF4StructDefinition.h"
#include "resources/gff4/GFF4StructView.h"
#include "resources/gff4/GFF4Types.h"

#include <span>

namespace
{
namespace L = PlayerProfileLabel;

// Write stamps both codes and Read demands both, so changing either one makes the profiles already
// on players' machines unreadable.
constexpr uint32_t kProfileFileType = YDBase::FourCC("PSAV");
constexpr uint32_t kProfileFileVersion = YDBase::FourCC("V1.0");
// The type of a field that lists structs: the element's struct index is OR-ed into these flags.
constexpr uint32_t kStructList = GFF4::ListFlag | GFF4::StructFlag;

// The struct indices of the document's definitions, declared in the file's order: "ADDT",
// "ACHV", "PROF", "ADIN", "OFFR", then the root.
struct ProfileStructs
{
    // Negative means not declared, the same sign that is tested for after each
    // AddStructDefinition.
    int32_t addInText = -1;
    int32_t achievement = -1;
    int32_t account = -1;
    int32_t addIn = -1;
    int32_t offer = -1;
};

// A list field carries the index of its element struct in its type, so element structs are
// declared before the structs that list them, and the root comes last. False means that some
// definition was refused and the builder cannot be used for a profile.
bool DefineProfileStructs(GFF4DocumentForBuild& builder, ProfileStructs& structs)
{
    GFF4StructDefinition addInText(YDBase::FourCC("ADDT"));
    addInText.AddField(L::Uid, GFF4::String);
    addInText.AddField(L::AddInText, GFF4::String);
    structs.addInText = builder.AddStructDefinition(addInText);

    GFF4StructDefinition achievement(YDBase::FourCC("ACHV"));
    // Both achievement flags are 32 bits wide, while those of add-ins and offers are 8. The width
    // here has to match the WriteValueByLabel type in Write and the getter in Read.
    achievement.AddField(L::AchievementIndex, GFF4::UInt32);
    achievement.AddField(L::IsNew, GFF4::UInt32);
    achievement.AddField(L::AwardedOnline, GFF4::UInt32);
    achievement.AddField(L::Count, GFF4::UInt32);
    achievement.AddField(L::UnlockDate, GFF4::String);
    structs.achievement = builder.AddStructDefinition(achievement);
    // Tested before the account is defined, because an index of -1 cast to uint32_t would set
    // every bit of the list field's type.
    if (structs.addInText < 0 || structs.achievement < 0)
        return false;

    GFF4StructDefinition account(YDBase::FourCC("PROF"));
    account.AddField(L::AccountName, GFF4::String);
    // Kept as counted bytes and not as text, so the exported awards come back byte for byte
    // whatever they contain.
    account.AddField(L::OfflineAwards, GFF4::ListFlag | GFF4::UInt8);
    account.AddField(L::Achievements, kStructList | static_cast<uint32_t>(structs.achievement));
    account.AddField(L::AccountAddIns, kStructList | static_cast<uint32_t>(structs.addInText));
    structs.account = builder.AddStructDefinition(account);

    GFF4StructDefinition addIn(YDBase::FourCC("ADIN"));
    addIn.AddField(L::Uid, GFF4::String);
    addIn.AddField(L::AddInText, GFF4::String);
    addIn.AddField(L::AddInSecondText, GFF4::String);
    addIn.AddField(L::Enabled, GFF4::UInt8);
    addIn.AddField(L::Viewed, GFF4::UInt8);
    structs.addIn = builder.AddStructDefinition(addIn);

    GFF4StructDefinition offer(YDBase::FourCC("OFFR"));
    offer.AddField(L::Uid, GFF4::String);
    offer.AddField(L::Viewed, GFF4::UInt8);
    structs.offer = builder.AddStructDefinition(offer);
    if (structs.account < 0 || structs.addIn < 0 || structs.offer < 0)
        return false;

    GFF4StructDefinition root;
    root.AddField(L::CurrentAccount, GFF4::String);
    root.AddField(L::BuildAtSave, GFF4::Int32);
    root.AddField(L::BuildAtCreation, GFF4::Int32);
    root.AddField(L::Accounts, kStructList | static_cast<uint32_t>(structs.account));
    root.AddField(L::AddIns, kStructList | static_cast<uint32_t>(structs.addIn));
    root.AddField(L::Offers, kStructList | static_cast<uint32_t>(structs.offer));
    return builder.SetRootStructDefinition(root) >= 0;
}
}

namespace
{
// A list the struct names lies whole inside the bytes: one that starts past them, or whose stored
// count runs past them, marks a damaged file. A missing list (or the offset -1) is no list.
bool ProfileListWhole(const GFF4StructView& from, uint32_t label)
{
    if (from.IsListPastEnd(label))
        return false;
    const GFF4ListView list = from.GetListByLabel(label);
    // An absent list is no damage, and it leaves here before its address is used below.
    if (list.IsEmpty())
        return true;
    // The stored count stands at the list's address, and the view may offer fewer elements than it
    // claims. If the file says 40 and the view gives 12, the two differ and the list counts as
    // cut.
    uint32_t stored = 0;
    const YDBase::ByteReader reader(from.GetBuffer(), from.GetLength());
    return reader.TryReadAt(static_cast<uint64_t>(list.GetAddress() - from.GetBuffer()), stored) &&
           stored == list.GetCount();
}

bool ProfileTextWhole(const GFF4StructView& from, uint32_t label)
{
    // The second half of the looked-up value is the place of the text, which the view then tests
    // for a cut.
    return !from.IsStringCutAt(from.GetValueByLabel(label).second);
}

// Everything the profile reads lies inside the file: a file whose lists or texts point past its
// end is damaged, and reading it as far as it goes would lose the rest when it is written back.
bool ProfileWhole(const GFF4StructView& root)
{
    // Each list is proved whole before its elements are visited, here for the root and below for
    // each account. Only what Read takes is checked, so a list or text newly read there needs its
    // check in this function too.
    if (!ProfileTextWhole(root, L::CurrentAccount) || !ProfileListWhole(root, L::Accounts) ||
        !ProfileListWhole(root, L::AddIns) || !ProfileListWhole(root, L::Offers))
        return false;
    const GFF4ListView accounts = root.GetListByLabel(L::Accounts);
    for (uint32_t i = 0; i < accounts.GetCount(); ++i)
    {
        const GFF4StructView account = accounts.GetElement(i);
        if (!ProfileTextWhole(account, L::AccountName) || !ProfileListWhole(account, L::OfflineAwards) ||
            !ProfileListWhole(account, L::Achievements))
            return false;
        const GFF4ListView achievements = account.GetListByLabel(L::Achievements);
        for (uint32_t j = 0; j < achievements.GetCount(); ++j)
            if (!ProfileTextWhole(achievements.GetElement(j), L::UnlockDate))
                return false;
    }
    // Add-ins and offers can share one loop because Uid is the only text Read takes from either.
    for (const uint32_t label : {L::AddIns, L::Offers})
    {
        const GFF4ListView list = root.GetListByLabel(label);
        for (uint32_t i = 0; i < list.GetCount(); ++i)
            if (!ProfileTextWhole(list.GetElement(i), L::Uid))
                return false;
    }
    return true;
}
}

// Compares with case and gives the first match, or null. The pointer goes into the accounts
// vector, so adding or erasing an account can leave it dangling.
PlayerProfile::Account* PlayerProfile::FindAccount(const YDBase::YDString& name)
{
    for (Account& account : accounts)
    {
        if (account.name == name)
            return &account;
    }
    return nullptr;
}

// Serves the search for the default account, whose name SwitchProfileAccount also compares without
// case.
PlayerProfile::Account* PlayerProfile::FindAccountIgnoringCase(const YDBase::YDString& name)
{
    for (Account& account : accounts)
    {
        if (account.name.EqualsNoCase(name))
            return &account;
    }
    return nullptr;
}

// Builds a new document from the members on each call. SaveProfile takes an empty result as a
// failure and leaves the file on disk alone.
std::vector<uint8_t> PlayerProfile::Write() const
{
    GFF4DocumentForBuild builder(kProfileFileType, kProfileFileVersion);
    ProfileStructs structs;
    if (!DefineProfileStructs(builder, structs))
        return {};
    // Numbers go straight into the entry's cursor, but a text needs the builder, which is why the
    // lambda captures it.
    const auto writeAchievement = [&](const Achievement& a, GFF4BuildCursor& entry)
    {
        entry.WriteValueByLabel<uint32_t>(L::AchievementIndex, a.index);
        entry.WriteValueByLabel<uint32_t>(L::IsNew, a.isNew ? 1u : 0u);
        entry.WriteValueByLabel<uint32_t>(L::AwardedOnline, a.awardedOnline ? 1u : 0u);
        entry.WriteValueByLabel<uint32_t>(L::Count, a.count);
        builder.WriteStringByLabel(entry, L::UnlockDate, a.unlockDate);
    };
    const auto writeAccount = [&](const Account& account, GFF4BuildCursor& element)
    {
        builder.WriteStringByLabel(element, L::AccountName, account.name);
        // With no awards the field stays unset, and Read gets a list of no elements and so an
        // empty string again.
        if (!account.offlineAwards.empty())
        {
            const auto* bytes = reinterpret_cast<const uint8_t*>(account.offlineAwards.data());
            const uint32_t count = static_cast<uint32_t>(account.offlineAwards.size());
            // The list is allocated in the document first, then the account's field is pointed at
            // it.
            element.SetOffsetField(element.FindField(L::OfflineAwards), builder.AllocateUInt8List(count, bytes));
        }
        // The struct index given here must be the one declared in the field's type. The callback
        // fills one entry at a time, with j as the position in the vector.
        builder.WriteStructListByLabel(element, L::Achievements, static_cast<uint32_t>(structs.achievement),
                                       account.achievements.size(), [&](GFF4BuildCursor& entry, uint32_t j)
                                       { writeAchievement(account.achievements[j], entry); });
    };

    // The root cursor depends on the root definition, so it is taken only after
    // DefineProfileStructs succeeded.
    GFF4BuildCursor root = builder.GetRootCursor();
    builder.WriteStringByLabel(root, L::CurrentAccount, currentAccount);
    root.WriteValueByLabel<int32_t>(L::BuildAtSave, buildAtSave);
    root.WriteValueByLabel<int32_t>(L::BuildAtCreation, buildAtCreation);
    builder.WriteStructListByLabel(root, L::Accounts, static_cast<uint32_t>(structs.account), accounts.size(),
                                   [&](GFF4BuildCursor& element, uint32_t i) { writeAccount(accounts[i], element); });
    builder.WriteStructListByLabel(root, L::AddIns, static_cast<uint32_t>(structs.addIn), addIns.size(),
                                   [&](GFF4BuildCursor& element, uint32_t i)
                                   {
                                       builder.WriteStringByLabel(element, L::Uid, addIns[i].uid);
                                       element.WriteValueByLabel<uint8_t>(L::Enabled, addIns[i].enabled ? 1 : 0);
                                       element.WriteValueByLabel<uint8_t>(L::Viewed, addIns[i].detailsViewed ? 1 : 0);
                                   });
    builder.WriteStructListByLabel(root, L::Offers, static_cast<uint32_t>(structs.offer), offers.size(),
                                   [&](GFF4BuildCursor& element, uint32_t i)
                                   {
                                       builder.WriteStringByLabel(element, L::Uid, offers[i].uid);
                                       // The same label holds an offer's seen mark here and an
                                       // add-in's detailsViewed above; they do not clash, being
                                       // fields of different structs.
                                       element.WriteValueByLabel<uint8_t>(L::Viewed, offers[i].seen ? 1 : 0);
                                   });
    // The span does not own its bytes, so they are copied out before the builder goes away at the
    // return.
    const std::span<const uint8_t> bytes = builder.Write(GFF4::PlatformPC);
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

// On failure, reason says why for the log and out is left untouched; on success, reason is not
// set.
bool PlayerProfile::Read(const uint8_t* data, size_t size, PlayerProfile& out, YDBase::YDString& reason)
{
    // The size comes first because the next tests load from fixed header offsets. A file of
    // exactly HeaderSize bytes is refused as well. In each of these returns the comma sets the
    // reason and then yields false.
    if (!data || size <= GFF4::HeaderSize)
        return reason = u"it is not longer than a file header", false;
    if (YDBase::LoadLE<uint32_t>(data + GFF4::HeaderMagic) != GFF4::Magic ||
        YDBase::LoadLE<uint32_t>(data + GFF4::HeaderVersion) != GFF4::Version)
        return reason = u"it is not a GFF V4.0 file", false;
    if (YDBase::LoadLE<uint32_t>(data + GFF4::HeaderFileType) != kProfileFileType ||
        YDBase::LoadLE<uint32_t>(data + GFF4::HeaderFileTypeVersion) != kProfileFileVersion)
        return reason = u"it is not a profile of version V1.0", false;
    if (!GFF4StructView::IsReadableFile(data, size) || GFF4StructView::IsRootCut(data, size))
        return reason = u"it is cut short", false;
    const GFF4StructView root = GFF4StructView::GetRootStruct(data, size);
    if (root.IsEmpty())
        return reason = u"it has no root", false;
    // Has to precede the reading below, which takes the lists' counts as they are and has no
    // failure path of its own.
    if (!ProfileWhole(root))
        return reason = u"it is damaged: a list or a text of it lies past its end", false;

    // Filled apart from out, so the caller's profile is replaced in one step at the end.
    PlayerProfile read;
    read.currentAccount = root.GetStringByLabel(L::CurrentAccount, YDBase::YDString());
    read.buildAtSave = root.GetInt32ByLabel(L::BuildAtSave, 0);
    read.buildAtCreation = root.GetInt32ByLabel(L::BuildAtCreation, 0);
    const GFF4ListView accounts = root.GetListByLabel(L::Accounts);
    for (uint32_t i = 0; i < accounts.GetCount(); ++i)
    {
        const GFF4StructView from = accounts.GetElement(i);
        Account account;
        account.name = from.GetStringByLabel(L::AccountName, YDBase::YDString());
        const GFF4ListView awards = from.GetListByLabel(L::OfflineAwards);
        // ProfileListWhole has already matched this count against the file, so a damaged count
        // cannot ask for a huge reservation.
        account.offlineAwards.reserve(awards.GetCount());
        for (uint32_t b = 0; b < awards.GetCount(); ++b)
            account.offlineAwards.push_back(static_cast<char>(awards.GetValueView(b).ReadValue<uint8_t>(0, 0)));
        const GFF4ListView achievements = from.GetListByLabel(L::Achievements);
        for (uint32_t j = 0; j < achievements.GetCount(); ++j)
        {
            const GFF4StructView entry = achievements.GetElement(j);
            Achievement a;
            // The index is taken as stored; ApplyProfileAccount skips one beyond the achievements
            // it knows.
            a.index = entry.GetUInt32ByLabel(L::AchievementIndex, 0);
            // Any nonzero value is true, so a stored 2 is read as true and written back as 1.
            a.isNew = entry.GetUInt32ByLabel(L::IsNew, 0) != 0;
            a.awardedOnline = entry.GetUInt32ByLabel(L::AwardedOnline, 0) != 0;
            a.count = entry.GetUInt32ByLabel(L::Count, 0);
            a.unlockDate = entry.GetStringByLabel(L::UnlockDate, YDBase::YDString());
            account.achievements.push_back(std::move(a));
        }
        // File order is kept, and it matters: ApplyProfileAccount falls back to the first account
        // when the current one is not found.
        read.accounts.push_back(std::move(account));
    }
    const GFF4ListView addIns = root.GetListByLabel(L::AddIns);
    for (uint32_t i = 0; i < addIns.GetCount(); ++i)
    {
        const GFF4StructView from = addIns.GetElement(i);
        // The values follow the member order of AddIn: uid, enabled, detailsViewed. Swapping the
        // two flags would still compile.
        read.addIns.push_back({from.GetStringByLabel(L::Uid, YDBase::YDString()),
                               from.GetUInt8ByLabel(L::Enabled, 0) != 0, from.GetUInt8ByLabel(L::Viewed, 0) != 0});
    }
    const GFF4ListView offers = root.GetListByLabel(L::Offers);
    for (uint32_t i = 0; i < offers.GetCount(); ++i)
    {
        const GFF4StructView from = offers.GetElement(i);
        read.offers.push_back(
            {from.GetStringByLabel(L::Uid, YDBase::YDString()), from.GetUInt8ByLabel(L::Viewed, 0) != 0});
    }
    out = std::move(read);
    return true;
}
