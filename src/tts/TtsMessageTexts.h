#pragma once

// Message-box texts in the window framework's inline markup that the voice picker and the
// main window show. Both open their font tag with "}" (a ">" there would leave the tag to the
// parser's leniency and show wrongly elsewhere).
inline constexpr const wchar_t* kEmotionAnchorTipText =
    L"{f 0}{c #007aff}情绪主播{/c}{c #707070}仅支持转换10分钟以内的文本哦{/c}{/f}";
inline constexpr const wchar_t* kDubbingHelpTipText =
    L"{f 0}{c #5e5e5e}新功能不会用，查看视频教程快速上手哦{/c}{/f}";
