// The drawing levels of the whole game in one list, higher over lower. Every item that sets a
// level takes it from here, so the order of the scene reads in one place. Levels of the world are
// absolute within the game's tree; the relative ones below are within their parent; the layers are
// canvas layers above the world.
#pragma once

namespace zelmor::level {

// ---- the world, bottom to top
constexpr int SKY = -100;
constexpr int SKY_GLOW = -99;
constexpr int FAR_STRIPS = -80;
constexpr int NEAR_STRIPS = -70;
constexpr int ROAD = -60;
constexpr int RAIN = 0; // the rain layer itself; its drops and splashes carry their own levels
constexpr int WET_SHEEN = 4;
constexpr int OIL_SMEAR = 4; // on the asphalt, like the sheen
constexpr int GROUND_HAZARDS = 5;
constexpr int LAMPS = 8; // lamps and traffic lights
constexpr int SIDE_DECORATIONS = 9;
constexpr int PROPS = 15;
constexpr int PLANKS = 17; // a smashed barrier's flying planks, over the traffic
constexpr int POLICE_CAR = 18;
constexpr int COMPANIONS = 19; // the shield ring and the headlight beam
constexpr int RIDER = 20;
// Effects, 33 to 40.
constexpr int SPEECH_BUBBLE = 33;
constexpr int OIL_DROPS = 33;
constexpr int SPARKS = 34;
constexpr int DEBRIS = 35;
constexpr int FIREBALL = 36;
constexpr int FIREBALL_CORE = 37;
constexpr int RAIN_SPLASHES = 38;
constexpr int RAINDROPS = 39;
constexpr int FLOATING_TEXTS = 40;
constexpr int TUNNEL_MASK = 41;
constexpr int TUNNEL_LIGHTS = 42;
constexpr int LIGHTNING = 44;
// The developer's review sheets, over everything of the world.
constexpr int SHEET = 90;
constexpr int SHEET_ITEMS = 95;
constexpr int SHEET_CAPTIONS = 96;
constexpr int PORTRAIT = 99; // the rider's portrait of the switch "face"

// ---- relative to the parent
constexpr int PICKUP_GLOW_CORE = 3; // over its pickup
constexpr int PICKUP_AURA = -1;     // under its pickup
constexpr int NITRO_FLAME = -2;     // under the rider
constexpr int BACKFIRE_FLAME = -3;  // under the nitro flame
constexpr int GUIDE_ARROWS = 2;     // over the guide's pieces
constexpr int GUIDE_TEXTS = 3;

// ---- canvas layers: from the interface's up they are drawn at the view's full resolution,
// whatever the world's render scale
constexpr int HUD_LAYER = 10;
constexpr int INTRO_LAYER = 20; // the intro film, and over it the game's smoke and glare at the kick
constexpr int INTRO_FILM = 0;   // within the film's layer
constexpr int INTRO_SMOKE = 1;
constexpr int INTRO_GLARE = 2;
constexpr int GUIDE_LAYER = 30;       // the guide and its texts, sharp like every screen of text
constexpr int BOOT_COVER_LAYER = 128; // above everything

} // namespace zelmor::level
