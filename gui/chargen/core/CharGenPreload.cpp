/*
 * Builds the character generator's display creatures ahead of time and leaves them in static
 * containers that paperdolls later borrow from. PreloadCharGen starts the archive loads, polls
 * until they end, then walks the rules table: a row's code is split into race, class and
 * background, and its template gives a creature for each gender. A head is composed through the
 * installed composer or taken over from an earlier creature of the same race-gender set. The
 * composer has to be installed before the preload runs, and ReleasePreloadedCreatures deletes the
 * creatures again.
 */
#include "gui/chargen/core/CharGenPreload.h"

#include "base/app/services/AppServices.h"
#include "base/app/services/IResourceService.h"
#include "base/log/Log.h"
#include "base/threads/Thread.h"
#include "base/time/ITimer.h"
#include "gui/chargen/core/GUIPaperdoll.h"
#include "gui/chargen/core/MorphConfig.h"
#include "resources/manager/ResourceManager.h"
#include "resources/rules/C2DAManager.h"
#include "resources/rules/CRules.h"
#include "resources/rules/M2DA.h"
#include "world/objects/CCCreature.h"

#include <array>
#include <memory>

namespace GUI
{
namespace
{
constexpr uint32_t kCharGenPreloadPollMs = 10;
// Bounds the wait also where the clock handed in does not move.
constexpr int32_t kCharGenPreloadPolls =
    static_cast<int32_t>(kCharGenArchiveWaitSeconds * 1000.0f) / static_cast<int32_t>(kCharGenPreloadPollMs);

CharGenPreloadHeadComposer& CharGenPreloadComposer()
{
    // Empty until SetCharGenPreloadHeadComposer fills it; PreloadCharGen tests it before each
    // call, since calling an empty std::function throws.
    static CharGenPreloadHeadComposer composer;
    return composer;
}

// The head composer's race-gender set: race 1 the dwarf sets, race 2 the elf sets, others the
// human ones; the female set follows the male one.
int32_t CharGenPreloadRaceGender(int32_t race, int32_t gender)
{
    // Race 1 with gender 2 gives 2 + 1 = 3, race 2 with gender 1 gives 4, race 3 with gender 1
    // gives 0. The result stays within 0 to 5.
    const int32_t base = race == 1 ? 2 : race == 2 ? 4 : 0;
    return base + (gender != 1 ? 1 : 0);
}

// Looks at every archive instead of stopping at the first busy one, so a failure shows even while
// another is still loading. failed is written only on a failure and not cleared here, so the
// caller has to start it at null.
bool AnyCharGenArchiveLoading(Ydrin::IResourceService& resources, const char16_t*& failed)
{
    bool loading = false;
    for (const char16_t* archive : kCharGenArchives)
    {
        const YDBase::YDString name(archive);
        if (resources.HasRIMLoadFailed(name))
            failed = archive;
        else if (resources.IsRIMLoading(name))
            loading = true;
    }
    return loading;
}
}

bool CharGenPreloadRow::FromCode(int32_t code, CharGenPreloadRow& out)
{
    // Code 1203 gives race 1, class 2, background 3. Digits above the thousands fall away, so
    // 12203 gives race 2. On false, out is left untouched.
    if (code <= 0)
        return false;
    out.race = code / 1000 % 10;
    out.classId = code / 100 % 10;
    out.background = code % 10;
    return true;
}

int32_t CharGenPreloadRow::AppearanceType() const
{
    return race == 1 ? 3 : race == 2 ? 2 : 15;
}

void SetCharGenPreloadHeadComposer(CharGenPreloadHeadComposer composer)
{
    CharGenPreloadComposer() = std::move(composer);
}

void ComposeCharGenPreloadHead(GUIPaperdoll& temporary, IPaperdollCreature& creature,
                               const YDBase::YDString& headPreset)
{
    // The creature is the list's: the temporary paperdoll only lends it its head.
    temporary.ShowBorrowedCreature(&creature, dynamic_cast<CCCreature*>(creature.GetCreatureObject()));
    temporary.ResetHeadMorph();
    if (!headPreset.IsEmpty())
        (void)temporary.LoadHeadFile(headPreset);
    temporary.SyncValuesFromMorph();
    temporary.SnapshotMorphBase();
    temporary.ComposeHeadMorph();
    // Clears the borrowed pointer without deleting the creature.
    temporary.ShowBorrowedCreature(nullptr, nullptr);
}

void LoadCharGenArchives()
{
    Ydrin::IResourceService& resources = Ydrin::GetResources();
    // An archive already loaded by an earlier preload refuses a second load and stays as it is.
    for (const char16_t* archive : kCharGenArchives)
        resources.LoadRIM(YDBase::YDString(archive), Ydrin::IResourceService::kFolderPriority);
}

bool WaitForCharGenArchives(YD::ITimer* clock)
{
    Ydrin::IResourceService& resources = Ydrin::GetResources();
    YD::ITimer ownClock;
    YD::ITimer& timer = clock ? *clock : ownClock;
    timer.Update(0.0f);
    const double start = timer.GetTotal();
    const char16_t* failed = nullptr;
    // A failure ends the wait at once, even with the other archive still loading.
    for (int32_t polls = 0; AnyCharGenArchiveLoading(resources, failed) && !failed; ++polls)
    {
        const double waited = timer.Update(0.0f) - start;
        // The negated less-than also ends the wait on a NaN time. The poll count allows 30000 / 10
        // = 3000 sleeps, about 30 seconds, when the clock stands still.
        if (!(waited < kCharGenArchiveWaitSeconds) || polls >= kCharGenPreloadPolls)
        {
            QM_LOG(Error, u"CharGen: the preload's archives did not load within %d seconds; nothing is preloaded",
                   static_cast<int32_t>(kCharGenArchiveWaitSeconds));
            return false;
        }
        Multithreading::Sleep(kCharGenPreloadPollMs);
    }
    if (failed)
    {
        QM_LOG(Error, u"CharGen: the preload's archive \"%ls\" failed to load; nothing is preloaded", failed);
        return false;
    }
    return true;
}

void UnloadCharGenArchives()
{
    Ydrin::IResourceService& resources = Ydrin::GetResources();
    for (const char16_t* archive : kCharGenArchives)
        resources.UnloadRIM(YDBase::YDString(archive));
}

int32_t PreloadCharGen(IPaperdollWorld& world, YD::ITimer* clock)
{
    LoadCharGenArchives();
    if (!WaitForCharGenArchives(clock))
        return 0;
    const CRules* rules = CRules::GetInstance();
    const C2DAManager* manager = rules ? rules->GetManager() : nullptr;
    const M2DA* table = manager ? manager->GetTable(kCharGenPreloadTable) : nullptr;
    if (!table)
    {
        QM_LOG(GUI, u"CharGen: no rules table %d; nothing is preloaded", kCharGenPreloadTable);
        return 0;
    }

    // The preload's own paperdoll composes the heads; it has no scene.
    GUIPaperdoll temporary(-1, -1, world);
    // One shared head for each race-gender set, empty until a creature of that set has supplied
    // it.
    std::array<HeadMorphPointer, kRaceGenderSetCount> baseHeads;
    const CharGenPreloadHeadComposer& composer = CharGenPreloadComposer();
    std::vector<IPaperdollCreature*>& list = GUIPaperdoll::PreloadedCreatureList();
    // The list may already hold creatures from an earlier preload, so the result is counted from
    // here.
    const size_t before = list.size();
    int32_t composedHeads = 0;

    for (int32_t row = 0; row < table->GetRowCount(); ++row)
    {
        int32_t code = 0;
        CharGenPreloadRow wanted;
        if (!table->GetIntByIndex(row, 0, code) || !table->GetStringByIndex(row, 1, wanted.templateName))
        {
            QM_LOG(Warning, u"CharGen: row %d of rules table %d lacks its code or template; skipped", row,
                   kCharGenPreloadTable);
            continue;
        }
        if (!CharGenPreloadRow::FromCode(code, wanted))
            continue;
        // A code below 1000 lands here, for example 203, and so does 10203, whose thousands digit
        // is 0.
        if (wanted.race == 0)
        {
            QM_LOG(Warning, u"CharGen: the preload code %d names no race; skipped", code);
            continue;
        }
        if (!YDResMan::ResourceManager::Instance().ResourceExists(wanted.templateName + u".utc"))
        {
            QM_LOG(Warning, u"CharGen: the preload template \"%ls\" does not exist; skipped",
                   wanted.templateName.c_str());
            continue;
        }
        // A world without a stage builds nothing from it.
        const std::unique_ptr<PaperdollAppearanceCopy> appearance = world.LoadTemplateAppearance(wanted.templateName);
        if (!appearance)
            continue;
        for (const int32_t gender : {2, 1})
        {
            PreloadedCreatureChoice choice;
            choice.race = wanted.race;
            choice.gender = gender;
            choice.appearanceType = wanted.AppearanceType();
            choice.classId = wanted.classId;
            choice.background = wanted.background;
            std::unique_ptr<IPaperdollCreature> made = world.CreatePreloadedCreature(*appearance, choice);
            if (!made)
                continue;
            // From here the list is the owner, through a raw pointer. The creature stays listed
            // even if it turns out to have no model.
            IPaperdollCreature* creature = made.release();
            list.push_back(creature);

            const bool special = wanted.IsSpecial();
            const int32_t set = CharGenPreloadRaceGender(wanted.race, gender);
            HeadMorphPointer& baseHead = baseHeads[static_cast<size_t>(set)];
            // The first creature of a set composes the head and later ones take it over. Race 2
            // with background 1 and gender 2 is special: it composes although baseHeads[5] may be
            // filled, and the test below keeps its head out of that slot, so ordinary creatures of
            // the set do not inherit it.
            if (!baseHead || special)
            {
                if (composer)
                {
                    const MorphConfig::Names& heads = LoadMorphConfig().GetHeads(set);
                    composer(temporary, *creature, heads.empty() ? YDBase::YDString() : heads.front());
                    ++composedHeads;
                }
                // Without a model the slot stays empty, and the next ordinary creature of the set
                // composes again.
                if (creature->HasModel() && !special)
                    baseHead = creature->GetComposedHeadMorph();
            }
            else
                creature->ApplyHeadMorph(baseHead);
            if (creature->HasModel())
            {
                creature->MarkPreloaded();
                // PlaceCreature uses this entry to put the preloaded head back on a creature that
                // has since been given another.
                GUIPaperdoll::PreloadedMorphCache()[creature] = creature->GetComposedHeadMorph();
            }
        }
    }
    const int32_t added = static_cast<int32_t>(list.size() - before);
    QM_LOG(GUI, u"CharGen: preloaded %d creatures (%d heads composed)", added, composedHeads);
    return added;
}

void ReleasePreloadedCreatures()
{
    std::vector<IPaperdollCreature*>& list = GUIPaperdoll::PreloadedCreatureList();
    const int32_t count = static_cast<int32_t>(list.size());
    for (IPaperdollCreature* creature : list)
        delete creature;
    // The storage stays for the next entry into the generator.
    list.clear();
    // The keys are addresses of deleted creatures; left in place, one could match a new creature
    // allocated at the same address.
    GUIPaperdoll::PreloadedMorphCache().clear();
    UnloadCharGenArchives();
    QM_LOG(GUI, u"CharGen: released %d preloaded creatures", count);
}
}
