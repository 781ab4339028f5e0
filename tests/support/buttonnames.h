#pragma once

// The object names the forms give their buttons, by what each button does, so that a test says
// which button it clicks.
namespace buttons {

// The login form.
inline constexpr char kLogIn[] = "RzBitBtn1";        // 登录
inline constexpr char kCancelLogIn[] = "RzBitBtn2";  // 取消

// The accounts page.
inline constexpr char kAddAccount[] = "RzBitBtn6";     // 增加
inline constexpr char kDeleteAccount[] = "RzBitBtn4";  // 删除
inline constexpr char kShowPasswords[] = "RzBitBtn5";  // 显示密码 / 隐藏密码

// The settings page.
inline constexpr char kAddUser[] = "RzBitBtn8";
inline constexpr char kDeleteUser[] = "RzBitBtn2";
inline constexpr char kSaveUser[] = "RzBitBtn7";
inline constexpr char kAddCategory[] = "RzBitBtn11";
inline constexpr char kDeleteCategory[] = "RzBitBtn9";
inline constexpr char kSaveCategory[] = "RzBitBtn10";

}  // namespace buttons
