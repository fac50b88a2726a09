// The login sequences: direct, the proxy variants, one-time passwords and the WS_FTP challenge.
#include "IdFTP.h"

#include "IdOTP.h"
#include "IdText.h"

namespace {
// 331 asks for a password, whereas 230 and 232 mean the user is accepted without one. Callers
// therefore send PASS only after 331.
const std::vector<int> kUserCodes{230, 232, 331};

// Fixed key and character offsets of our XAUT encoding.
constexpr uint8_t kXAutKey[4] = {0x5A, 0x13, 0xC7, 0x3E};
constexpr char kXAutHighOffset = 'A';
constexpr char kXAutLowOffset = 'a';
} // namespace

// Each byte of "user:pass" is XORed with a key byte and a challenge byte, both repeating every
// four positions, the challenge from its low byte up. The result becomes two letters, one per
// half: 0x3B gives 3 and 11, so "Dl".
std::string TIdFTP::BuildXAutCommand(const std::string& user, const std::string& pass, uint32_t challenge)
{
    const std::string plain = user + ":" + pass;
    std::string code;
    for (size_t i = 0; i < plain.size(); ++i) {
        uint8_t b = uint8_t(plain[i]) ^ kXAutKey[i % 4];
        b ^= uint8_t(challenge >> (8 * (i % 4)));
        code += char(kXAutHighOffset + (b >> 4));
        code += char(kXAutLowOffset + (b & 0x0F));
    }
    return "XAUT 2 " + code;
}

std::string TIdFTP::FtpHostText() const { return Port == 21 ? Host : Host + ":" + std::to_string(Port); }

std::string TIdFTP::LoginPassword() const
{
    std::string text;
    for (const auto& line : m_lastCmdResult.Text)
        text += line + "\n";
    // A one-time password challenge stands in the reply to USER, so this has to run before another
    // command replaces m_lastCmdResult. An empty answer means the ordinary password is sent.
    const std::string otp = IdOTPResponse(Password, text);
    return otp.empty() ? Password : otp;
}

bool TIdFTP::NeedsAccount() const
{
    if (m_lastCmdResult.NumericCode() == 332)
        return true;
    // Some servers ask for an account in words rather than with 332. That text counts only when
    // there is an account to send.
    return IdContainsNoCase(m_lastCmdResult.TextAsMessage(), "ACCOUNT") && !Account.empty();
}

void TIdFTP::SendAccount()
{
    if (!NeedsAccount())
        return;
    // The event gets its chance to supply the account. If it is still empty afterwards, the
    // server's own reply is raised as the error.
    if (Account.empty() && OnNeedAccount)
        OnNeedAccount(this, Account);
    if (Account.empty())
        RaiseExceptionForLastCmdResult();
    // 500 is accepted too, so a server that does not know ACCT does not end the login.
    SendCmd("ACCT " + Account, {202, 230, 500});
}

// "USER user" and, when asked for one, "PASS" with the login password, then the account step.
void TIdFTP::SendPlainLogin(bool /*allowOtp*/)
{
    if (SendCmd("USER " + Username, kUserCodes) == 331) {
        SendCmd("PASS " + LoginPassword(), {230, 332});
        SendAccount();
    }
}

bool TIdFTP::TryWsFtpChallenge()
{
    const std::string text = m_greeting.TextAsMessage();
    if (text.find("WS_FTP Server") == std::string::npos)
        return false;
    const size_t open = text.find('(');
    if (open == std::string::npos)
        return false;
    const size_t close = text.find(')', open + 1);
    const std::string num = text.substr(open + 1, close == std::string::npos ? std::string::npos : close - open - 1);
    if (num.empty() || num.size() > 20)
        return false;
    unsigned long long value = 0;
    for (char c : num) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + unsigned(c - '0');
    }
    // Only the low 32 bits of the number are used: 4294967297 counts as 1. A 20-digit number may
    // wrap the 64-bit value, which leaves those bits unchanged.
    if (SendCmd(BuildXAutCommand(Username, Password, uint32_t(value)), kUserCodes) == 331)
        SendAccount();
    return true;
}

void TIdFTP::LoginSequence()
{
    const auto& ps = ProxySettings;
    const std::string& puser = ps.UserName;
    const std::string& ppass = ps.Password;
    using K = TIdFtpProxyType;

    switch (ps.ProxyType) {
    case K::fpcmNone:
        if (!TryWsFtpChallenge())
            SendPlainLogin(true);
        break;
    case K::fpcmUserSite:
        // The proxy login is skipped without a proxy user, and its PASS when the proxy answers 230
        // at once.
        if (!puser.empty() && SendCmd("USER " + puser, {230, 331}) == 331) {
            SendCmd("PASS " + ppass, 230);
            SendAccount();
        }
        if (SendCmd("USER " + Username + "@" + FtpHostText(), kUserCodes) == 331) {
            SendCmd("PASS " + LoginPassword(), {230, 331});
            SendAccount();
        }
        break;
    case K::fpcmSite:
        if (!puser.empty() && SendCmd("USER " + puser, {230, 331}) == 331)
            SendCmd("PASS " + ppass, 230);
        // Any reply to SITE is accepted here; the USER that follows is the first step whose reply
        // is checked.
        SendCmd("SITE " + FtpHostText(), -1);
        SendPlainLogin(true);
        break;
    case K::fpcmOpen:
        // The proxy is unlocked with the login password, not the proxy's own.
        if (!puser.empty() && SendCmd("USER " + puser, {230, 331}) == 331) {
            SendCmd("PASS " + LoginPassword(), {230, 332});
            SendAccount();
        }
        SendCmd("OPEN " + FtpHostText(), -1);
        SendPlainLogin(true);
        break;
    case K::fpcmUserPass:
        // Both logins travel in one USER and PASS pair, as user@proxyuser@host and
        // password@proxypassword. Without a proxy password the second part is left out.
        if (SendCmd("USER " + Username + "@" + puser + "@" + FtpHostText(), kUserCodes) == 331) {
            const std::string pass = LoginPassword();
            SendCmd(ppass.empty() ? "PASS " + pass : "PASS " + pass + "@" + ppass, {230, 332});
            SendAccount();
        }
        break;
    case K::fpcmTransparent:
        if (!puser.empty() && SendCmd("USER " + puser, {230, 331}) == 331)
            SendCmd("PASS " + ppass, {230, 332});
        SendPlainLogin(true);
        break;
    case K::fpcmUserHostFireWallID:
        if (SendCmd(IdTrim("USER " + Username + "@" + FtpHostText() + " " + puser), {230, 331}) == 331) {
            // A 332 here is answered with the proxy password as the account. SendAccount then
            // judges the newest reply and may send the server's own account as well.
            if (SendCmd("PASS " + LoginPassword(), {230, 232, 202, 332}) == 332)
                SendCmd("ACCT " + ppass, {230, 232, 332});
            SendAccount();
        }
        break;
    case K::fpcmNovellBorder:
        if (SendCmd(IdTrim("USER " + puser + "$" + Username + "$" + FtpHostText()), {230, 331}) == 331) {
            if (SendCmd("PASS " + puser + "$" + LoginPassword(), {230, 232, 202, 332}) == 332)
                SendAccount();
        }
        break;
    case K::fpcmHttpProxyWithFtp:
        throw EIdSocksServerCommandError("Command not supported.");
    case K::fpcmCustomProxy:
        if (!OnCustomFTPProxy)
            throw EIdFTPOnCustomFTPProxyRequired("OnCustomFTPProxy required but not assigned.");
        // The handler carries out the whole login itself, and Login takes the last reply it leaves
        // as the login message.
        OnCustomFTPProxy(this);
        break;
    }
}

void TIdFTP::Login()
{
    LoginSequence();
    // Saved before FEAT and TYPE replace the last reply.
    m_loginMsg = m_lastCmdResult;
    if (OnBannerAfterLogin)
        OnBannerAfterLogin(this, m_loginMsg.FormattedReply());
    if (AutoIssueFEAT)
        NegotiateFeatures();
    SendTransferType();
}
