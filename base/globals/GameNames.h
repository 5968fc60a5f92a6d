#pragma once
// Names read by the game-side subsystems: token paths, stage and mode names, effect, sound and
// layer names, and the names the character creation gives its preview creature.

namespace Globals
{
// Messages and data binding: token paths.
inline constexpr char16_t TokenPathOpen[] = u"[";
inline constexpr char16_t TokenPathClose[] = u"]";
inline constexpr char16_t TokenManagerName[] = u"TokenManager";
// Game client.
inline constexpr char16_t DebugOptionsName[] = u"DebugOptions";
// Stage names, compared and requested by the client, the game modes, scripts and areas.
inline constexpr char16_t CharStageName[] = u"char_stage";
inline constexpr char16_t PartyPickerStageName[] = u"partypicker";
// Game objects and creatures.
inline constexpr char16_t CoarseSelectionActorName[] = u"CoarseSelectionActor";
// Set from tint (".tnt") resources.
inline constexpr char16_t TintMaskColoursParameter[] = u"mml_vTintMaskColours";
// Sound objects.
inline constexpr char16_t GlobalAmbientSoundPrefix[] = u"global_amb_";
// Game modes: screenshots and character generation.
inline constexpr char16_t ScreenshotBaseName[] = u"Screenshot";
inline constexpr char16_t ScreenshotExtension[] = u".jpg";
inline constexpr char16_t CharGenModeName[] = u"CharGen";
// Conversations: the depth-of-field effect and the parameter they set on it.
inline constexpr char16_t DepthOfFieldEffectName[] = u"qm_dof";
inline constexpr char16_t FocusDistanceParameter[] = u"FocusDistance";
// Audio: voice-over.
inline constexpr char16_t AllLinesListName[] = u"all_lines_list";
// GUI framework and game screens.
inline constexpr char16_t GuiSystemName[] = u"GUI";
inline constexpr char16_t FloatyLayerName[] = u"FloatyLayer";
// Character creation: the paperdoll preview creature's name, and the names a creature's name is
// compared with.
inline constexpr char16_t PaperdollName[] = u"paperdoll";
inline constexpr char16_t PlayerName[] = u"player";
}
