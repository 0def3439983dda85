// The names of the program's windows and of the controls that the logic addresses. Control names are
// unique only within a window, so every control is named together with its window. The names are the
// objectName values of the Qt forms; they are UTF-8 identifiers, not user text.
#pragma once

#include <string_view>

namespace quorvane::ui {

struct ControlId {
    std::string_view window;
    std::string_view control;
    friend constexpr bool operator==(const ControlId&, const ControlId&) = default;
};

namespace windows {
inline constexpr std::string_view kMain = "MainWindow";
inline constexpr std::string_view kSplash = "StartupSplash";
inline constexpr std::string_view kCompletion = "CompletionWindow";  // "复制完成！"
inline constexpr std::string_view kPageRange = "PageRangePrompt";    // "待列出宝贝数量太多！"
inline constexpr std::string_view kLogin = "LoginWindow";
inline constexpr std::string_view kExitConfirm = "ExitConfirmWindow";    // "退出程序？"
inline constexpr std::string_view kPackageCheck = "PackageCheckWindow";  // "数据包检查"
}  // namespace windows

// Main window.
namespace main_window {
constexpr ControlId control(std::string_view name) {
    return {windows::kMain, name};
}
inline constexpr ControlId kHeaderLabel = control("透明标签3");  // carries the navigation bar
inline constexpr ControlId kBanner = control("画板8");
inline constexpr ControlId kHint = control("透明标签14");
inline constexpr ControlId kPages = control("高级选择夹1");  // pages 开始, 采集, 配置, 帮助
inline constexpr ControlId kStatusBar = control("状态条1");
inline constexpr ControlId kAddressBox = control("编辑框1");
inline constexpr ControlId kAddressCaption = control("透明标签1");
inline constexpr ControlId kAddButton = control("添加到列表");
inline constexpr ControlId kSavePathCaption = control("透明标签5");
inline constexpr ControlId kSavePathBox = control("编辑框3");
inline constexpr ControlId kChangeSavePathButton = control("添加到列表2");  // "更改"
inline constexpr ControlId kSavePathDialog = control("通用对话框1");
inline constexpr ControlId kListFileDialog = control("通用对话框2");
inline constexpr ControlId kItemList = control("超级列表框1");
inline constexpr ControlId kCountCaption = control("透明标签2");  // "宝贝数："
inline constexpr ControlId kCountLabel = control("透明标签4");
inline constexpr ControlId kDeleteButton = control("按钮6");        // "删除"
inline constexpr ControlId kClearButton = control("按钮7");         // "清空"
inline constexpr ControlId kImportButton = control("添加到列表1");  // "导入列表"
inline constexpr ControlId kExportButton = control("按钮8");        // "导出列表"
inline constexpr ControlId kStartButton = control("开始");          // "生成数据包"
inline constexpr ControlId kPauseButton = control("暂停按钮");
inline constexpr ControlId kStopButton = control("停止按钮");
inline constexpr ControlId kCompletionButton = control("pms");  // opens the completion window
inline constexpr ControlId kSampleShopButton = control("按钮9");
inline constexpr ControlId kLogPage = control("选择夹1");  // "操作记录"
inline constexpr ControlId kLogBox = control("编辑框2");   // the operation log
inline constexpr ControlId kLoginButton = control("按钮3");
inline constexpr ControlId kHiddenBrowser = control("超文本浏览框3");
inline constexpr ControlId kSettingsTab = control("选择夹2");             // "宝贝采集设置"
inline constexpr ControlId kDescriptionPicturesBox = control("选择框6");  // "下载描述图片"
inline constexpr ControlId kTaobaoSpaceOnlyBox = control("选择框7");      // "只下载淘宝空间图片"
inline constexpr ControlId kPictureFailureCombo = control("组合框1");
// "快速下载图片（每张图片只下载一次，同一宝贝的图片同时下载）"
inline constexpr ControlId kFastPicturesBox = control("fastPicturesBox");
inline constexpr ControlId kKeepLinksRadio = control("单选框5");     // "不处理描述中的超链接"
inline constexpr ControlId kRemoveLinksRadio = control("单选框4");   // "自动去除描述中超链接"
inline constexpr ControlId kReplaceLinksRadio = control("单选框3");  // "将描述中超链接替换为："
inline constexpr ControlId kLinkReplacementBox = control("编辑框4");
inline constexpr ControlId kListingAssistantRadio = control("单选框1");  // "生成阿里巴巴商机助理数据包"
inline constexpr ControlId kTaobaoAssistantRadio = control("单选框2");  // "生成淘宝助理5.X数据"
inline constexpr ControlId kSaveOptionsButton = control("按钮4");       // "保存配置"
inline constexpr ControlId kSkipCopiedBox = control("skipCopiedBox");   // "跳过已复制过的宝贝"
// The group "价格调整".
inline constexpr ControlId kPriceRuleBox = control("选择框8");        // "生成数据包时调整价格"
inline constexpr ControlId kPriceFactorBox = control("编辑框5");      // after "乘以"
inline constexpr ControlId kPriceAddendBox = control("编辑框6");      // after "再加", before "元"
inline constexpr ControlId kPriceRoundingCombo = control("组合框2");  // price_rounding_items()
// The table "价格区间": one band a row, the columns 下限, 上限, 乘以, 再加; read and written as text, a
// row a line (CR LF), the cells separated by TAB.
inline constexpr ControlId kPriceBandsTable = control("表格1");
// The tab "标题规则".
inline constexpr ControlId kTitleRulesBox = control("选择框9");  // "生成数据包时应用标题规则"
inline constexpr ControlId kTitlePrefixBox = control("编辑框8");
inline constexpr ControlId kTitleSuffixBox = control("编辑框9");
inline constexpr ControlId kTitleMaxBytesBox = control("编辑框10");
inline constexpr ControlId kStartPageBrowser = control("超文本浏览框1");
inline constexpr ControlId kHelpPageBrowser = control("超文本浏览框2");
inline constexpr ControlId kIntroductionBox = control("编辑框7");
inline constexpr ControlId kListMenu = control("列表菜单");
inline constexpr ControlId kTrayMenu = control("系统菜单");
}  // namespace main_window

// Start-up splash.
namespace splash {
inline constexpr ControlId kStatus = {windows::kSplash, "透明标签1"};
inline constexpr ControlId kProgress = {windows::kSplash, "进度条1"};
}  // namespace splash

// Completion window "复制完成！".
namespace completion {
inline constexpr ControlId kHeading = {windows::kCompletion, "透明标签1"};  // "复制已经完成："
inline constexpr ControlId kSuccessLabel = {windows::kCompletion, "透明标签2"};
inline constexpr ControlId kFailureLabel = {windows::kCompletion, "透明标签3"};
inline constexpr ControlId kTotalLabel = {windows::kCompletion, "透明标签4"};
inline constexpr ControlId kCheckButton = {windows::kCompletion, "按钮1"};  // "检查数据包"
inline constexpr ControlId kOpenFolderButton = {windows::kCompletion, "按钮2"};  // "打开文件夹"
// The automatic check's result: "检查发现 N 个问题" (or that it found none); empty while it runs.
inline constexpr ControlId kCheckLine = {windows::kCompletion, "透明标签5"};
}  // namespace completion

// The package check's window "数据包检查": the summary line and the problems, one a line (read-only,
// copyable).
namespace package_check {
inline constexpr ControlId kSummary = {windows::kPackageCheck, "透明标签1"};
inline constexpr ControlId kProblems = {windows::kPackageCheck, "编辑框1"};
}  // namespace package_check

// Page-range prompt "待列出宝贝数量太多！".
namespace page_range {
inline constexpr ControlId kExplanation = {windows::kPageRange, "标签1"};
inline constexpr ControlId kFromCaption = {windows::kPageRange, "标签2"};
inline constexpr ControlId kFirstPageBox = {windows::kPageRange, "编辑框1"};
inline constexpr ControlId kToCaption = {windows::kPageRange, "标签3"};
inline constexpr ControlId kLastPageBox = {windows::kPageRange, "编辑框2"};
inline constexpr ControlId kConfirmButton = {windows::kPageRange, "按钮1"};
inline constexpr ControlId kCancelButton = {windows::kPageRange, "按钮2"};  // "取消": nothing is listed
inline constexpr ControlId kMessage = {windows::kPageRange, "标签4"};
inline constexpr ControlId kOrnament = {windows::kPageRange, "图形按钮1"};
}  // namespace page_range

// Login browser window.
namespace login {
inline constexpr ControlId kNotice = {windows::kLogin, "标签1"};
inline constexpr ControlId kBrowser = {windows::kLogin, "互联网浏览器1"};
}  // namespace login

// Exit confirmation "退出程序？".
namespace exit_confirm {
inline constexpr ControlId kConfirmButton = {windows::kExitConfirm, "按钮1"};  // "确 定"
inline constexpr ControlId kCancelButton = {windows::kExitConfirm, "按钮2"};   // "取 消"
}  // namespace exit_confirm

}  // namespace quorvane::ui
