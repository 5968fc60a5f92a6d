/*
 * Gives names to the numeric labels by which the GFF4 views look up fields in layout and room
 * files. The numbers are part of the file format: with a changed value a lookup no longer finds
 * its field, and the reader falls back to its default or an empty list. The groups follow the
 * struct that holds the fields.
 */
#pragma once
// The field labels of the layout file ".arl" and the room description file ".rml".

#include <cstdint>

namespace LayoutLabels
{
// Shared by both files and their entries.
constexpr uint32_t Position = 4;
constexpr uint32_t Orientation = 5;
constexpr uint32_t EnvironmentVector = 3165;
constexpr uint32_t EnvironmentA = 3166;
constexpr uint32_t EnvironmentC = 3167;
// CRoom reads the other four environment fields only when this byte is not 0.
constexpr uint32_t EnvironmentRead = 3168;
// The letters follow the slots in CRoom, not the label order: A (3166) fills value 0, B (3169)
// value 1 and C (3167) value 2.
constexpr uint32_t EnvironmentB = 3169;

// ".arl" root.
constexpr uint32_t RoomRows = 3016;
constexpr uint32_t SkyDome = 3025;
constexpr uint32_t Wind = 3027;
constexpr uint32_t RoomId = 3031;
constexpr uint32_t RoomName = 3033;
constexpr uint32_t Exterior = 3122;
constexpr uint32_t GridRows = 3123;
constexpr uint32_t GridColumns = 3124;
constexpr uint32_t ChunkExtentX = 3125;
constexpr uint32_t ChunkExtentY = 3126;
constexpr uint32_t CameraDistanceClass = 3129;
constexpr uint32_t DetailScale = 3134;
constexpr uint32_t AreaBoundsMin = 3138;
constexpr uint32_t AreaBoundsMax = 3139;
constexpr uint32_t CornerA = 3140;
constexpr uint32_t CornerB = 3141;
constexpr uint32_t LightFlag = 3148;
constexpr uint32_t SecondLightColour = 3149;
constexpr uint32_t MainLightDirection = 3150;
constexpr uint32_t MainLightColour = 3152;
constexpr uint32_t TreeModelName = 3353;
constexpr uint32_t TreeModels = 3355;
constexpr uint32_t LayoutOrientation = 3377;
constexpr uint32_t LightRoomLists = 3800;
constexpr uint32_t LightRooms = 3801;
constexpr uint32_t Atmosphere = 22500;
constexpr uint32_t AtmosphereGroupTwo = 22600;

// ".rml" root.
constexpr uint32_t VisibleRooms = 3047;
// In a room each element becomes one model description, and its place in the list is the index of
// its model.
constexpr uint32_t ModelEntries = 3050;
constexpr uint32_t MainLightDirectionOnly = 3054;
constexpr uint32_t HasMainLight = 3055;
constexpr uint32_t SecondIdList = 3099;
constexpr uint32_t MainLight = 3107;
constexpr uint32_t ZoneList = 3164;
constexpr uint32_t TreeInstances = 3354;
// Exterior chunks make tiles from this list as well as from ModelEntries; CRoom::LoadDescription
// takes its models from ModelEntries alone.
constexpr uint32_t PropEntries = 3365;

// Model entries.
constexpr uint32_t Scale = 3059;
constexpr uint32_t RequestValue = 3061;
constexpr uint32_t ModelName = 3063;
constexpr uint32_t SceneFlag = 3109;
constexpr uint32_t RequestEntryLastName = 3235;
constexpr uint32_t RequestName = 3320;
constexpr uint32_t LodCentre = 3321;
constexpr uint32_t LodRadius = 3322;
constexpr uint32_t RequestEntryName = 3323;
constexpr uint32_t RequestEntryValue = 3324;
constexpr uint32_t RequestEntries = 3326;
constexpr uint32_t PropModelName = 3373;
constexpr uint32_t PropRequestName = 3374;
constexpr uint32_t FirstName = 3504;
constexpr uint32_t SecondName = 3505;
constexpr uint32_t Parameters = 3506;
constexpr uint32_t ParameterName = 3507;
constexpr uint32_t ParameterValue = 3508;

// Tree instances.
constexpr uint32_t TreeScale = 3356;
constexpr uint32_t TreeModelIndex = 3357;
constexpr uint32_t TreeColour = 3375;
constexpr uint32_t TreeFlag = 3379;
}
