// The sixteen transition records, in index order. The table is constant data:
// it is initialised by the compiler and never changes while loaded.
#include "plugin/trans_info.h"
#include "transitions/bar.h"
#include "transitions/blind.h"
#include "transitions/cross_zoom.h"
#include "transitions/door_way.h"
#include "transitions/drop.h"
#include "transitions/erase.h"
#include "transitions/erase_slide.h"
#include "transitions/flash.h"
#include "transitions/linear_wipe.h"
#include "transitions/move_rect_1.h"
#include "transitions/move_rect_2.h"
#include "transitions/push.h"
#include "transitions/roll.h"
#include "transitions/roll_right_top.h"
#include "transitions/turn.h"
#include "transitions/wind.h"

namespace erasefx {

// One record: kind, name, the two renderers, identifier; every other byte
// is zero.
#define ERASEFX_RECORD(NAME, GUID, PAIR) \
  TransInfo { kTransitionKind, NAME, PAIR.yuv, PAIR.rgb, GUID }

constexpr TransInfo kTransitionTable[kTransitionCount] = {
    ERASEFX_RECORD(u"Erase", u"667A322D-7351-44fd-AACC-17B0F766DA5F", kEraseRenderers),
    ERASEFX_RECORD(u"Erase_slide", u"4CA4EF88-5997-41a6-AAE6-0C2226D5A96E", kEraseSlideRenderers),
    ERASEFX_RECORD(u"Bar", u"B41CF7F3-E39A-40e9-AE28-F21292EDDD03", kBarRenderers),
    ERASEFX_RECORD(u"Drop", u"136D4AD9-F8E6-44ef-8485-730F0F269FFD", kDropRenderers),
    ERASEFX_RECORD(u"Blind", u"95F00574-529C-485e-87F4-970AD90419E9", kBlindRenderers),
    ERASEFX_RECORD(u"Turn", u"1B033EDA-6869-4957-AF60-323B09FB49FC", kTurnRenderers),
    ERASEFX_RECORD(u"Roll", u"026C7976-00C0-4a05-A27A-E8D3372C06E7", kRollRenderers),
    ERASEFX_RECORD(u"Roll_right_top", u"1B3AF7D9-695E-4af0-9DC6-A8CFEE464DF8", kRollRightTopRenderers),
    ERASEFX_RECORD(u"Wind", u"7E154FAA-91D3-4002-AEDD-9EBA2201711E", kWindRenderers),
    ERASEFX_RECORD(u"MoveRect_1", u"F47CBE2C-CE60-40b9-B962-CABF3175E488", kMoveRect1Renderers),
    ERASEFX_RECORD(u"MoveRect_2", u"48DE56F4-D272-45b0-99AA-8F359C7FA3A7", kMoveRect2Renderers),
    ERASEFX_RECORD(u"Linear Wipe", u"FD4A4891-4E1C-4e05-B290-8195CC55E8C5", kLinearWipeRenderers),
    ERASEFX_RECORD(u"Push", u"925C36FB-9EE1-4fca-899F-549D8328F2DC", kPushRenderers),
    ERASEFX_RECORD(u"Flash", u"BF94B014-EFD7-4303-8243-76C0A29B20E7", kFlashRenderers),
    ERASEFX_RECORD(u"DoorWay", u"976B2502-3B22-4dd4-AEB4-0AAA2C1E5AC8", kDoorWayRenderers),
    ERASEFX_RECORD(u"CrossZoom", u"A679E80D-8647-4028-A366-6BFFEE34715A", kCrossZoomRenderers),
};

#undef ERASEFX_RECORD

}  // namespace erasefx
