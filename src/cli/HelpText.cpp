/*
 * Supplies the two texts that run() prints on standard output for --help and --version. Each
 * carries its own final line end, because printText adds none. The help is plain text typed by
 * hand: option names, column defaults and exit statuses are not taken from parseArguments,
 * convert() or ExitStatus, so a change there has to be repeated here.
 */
#include "cli/HelpText.h"

#include "ProgramVersion.h"

namespace rq::cli {

// The std::string on the left makes each + join text. The result is a temporary, which in run()
// lives until printText has returned.
std::string versionText() { return std::string("rowquill-cli ") + kProgramVersion + "\n"; }

// In a raw string the quotes and the backslashes of the examples print as they stand, but a
// closing parenthesis directly followed by a double quote would end the literal: "(C) Example" is
// fine, "Example (C)" in quotes is not. The header's extern declaration must be seen first, since
// a const pointer at namespace scope is otherwise private to its source file.
const char* const kHelpText =
    R"(使い方: rowquill-cli SOURCE -o PROJECT --title TEXT --copyright TEXT [オプション]
        rowquill-cli --help | --version

CSV 形式の原料ファイル SOURCE (Shift-JIS または UTF-8) を読み、データ行 1 行ごとに 1 ページの
Tomewright プロジェクトファイル PROJECT (.twp) を書きます。ウィンドウ版 rowquill の
「twp作成」と同じ規則で、同じバイト列を書きます。1 行目は見出し行です。

必須:
  SOURCE                    原料ファイル
  -o PROJECT                書き出すプロジェクトファイル (同じ名前のファイルは置き換え)
                            "-" なら標準出力にそのまま流します (置き換えなし)
  --title TEXT              プロジェクトのタイトル (改行は使えません)
  --copyright TEXT          著作権表示 (改行は使えません)

列の選択 (見出し行の項目を 1 から数えた番号):
  --title-column N          ページのタイトルにする列        (既定 1)
  --explanation-column N    説明文にする列                  (既定 2)
  --keyword-column N        キーワードにする列              (既定 3)
                            既定値は見出し行の項目数で頭打ちになります。
                            選ばなかった列は見出し付きでページの末尾に並びます。

その他:
  --line-break TEXT         強制改行文字: 説明文の中のこの文字列を改行にします。
                            前後の空白を除くと空になる文字列は何もしません。
                            拡張子 .r7 の原料ファイルでは指定が必須です。
                            強制改行なしでよければ --line-break "" と指定します。
  --encoding auto|shift-jis|utf-8
                            原料ファイルの文字コード (既定 auto)。
                            auto: BOM 付き、または UTF-8 として正しく多バイト文字を
                            含むファイルは UTF-8、それ以外は Shift-JIS として読みます。
                            UTF-8 は読み込むときに Shift-JIS に変換します。
                            shift-jis: バイト列をそのまま Shift-JIS として読みます。
                            utf-8: UTF-8 として読みます (正しくないバイトはエラー)。
  --quiet                   進み具合を表示しません (表示は標準エラーが端末のときだけ)
  --help                    この説明を表示します
  --version                 版を表示します

改行は CR LF (または CR) です。CR をまったく含まないファイルでは LF が改行です。
ただしそのファイルでは、引用符 (") で囲んだ項目の中の LF は改行ではなく項目の文字です。
Shift-JIS にない文字 (絵文字など) を含む UTF-8 のファイルは、行・項目・文字コードを
示すエラーになり、何も書き込みません。

TEXT は端末の文字コード (UTF-8) で渡します。ファイルには CP932 (Shift-JIS) で
書き込みます。CP932 にない文字はエラーになります。
--title=TEXT のように = でつなぐ形も使えます。-- より後ろはオプションとみなしません。

終了コード:
  0  書き込みました
  1  ファイルを読めない、または書けません
  2  使い方の誤り、または受け付けられない入力 (タイトルが空、データ行がない、
     Shift-JIS にない文字 など)
  130  Ctrl-C で中断しました
どの失敗でも PROJECT は書き込まれず、同じ名前の既存のファイルはそのまま残ります。

例:
  rowquill-cli items.csv -o items.twp --title "商品ヘルプ" \
      --copyright "Copyright (C) 2024 Example" --line-break "／"

  rowquill-cli items.r7 -o items.twp --title "商品ヘルプ" --copyright "(C) Example" \
      --title-column 2 --explanation-column 4 --keyword-column 3 --line-break ""
)";

}  // namespace rq::cli
