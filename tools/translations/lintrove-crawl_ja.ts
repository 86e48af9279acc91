<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja">
<context>
    <name>TFailureWording</name>
    <message>
        <location filename="../../app/TFailureWording.cpp" line="16"/>
        <source>the connection was refused</source>
        <translation>接続が拒否されました</translation>
    </message>
    <message>
        <location filename="../../app/TFailureWording.cpp" line="17"/>
        <source>no answer in time</source>
        <translation>時間内に応答がありませんでした</translation>
    </message>
    <message>
        <location filename="../../app/TFailureWording.cpp" line="18"/>
        <source>the TLS certificate or handshake was refused</source>
        <translation>TLS の証明書またはハンドシェイクが受け入れられませんでした</translation>
    </message>
    <message>
        <location filename="../../app/TFailureWording.cpp" line="19"/>
        <source>the server&apos;s TLS certificate could not be verified</source>
        <translation>サーバーの TLS 証明書を検証できませんでした</translation>
    </message>
    <message>
        <location filename="../../app/TFailureWording.cpp" line="20"/>
        <source>only http and https URLs can be crawled</source>
        <translation>クロールできるのは http と https の URL だけです</translation>
    </message>
    <message>
        <location filename="../../app/TFailureWording.cpp" line="21"/>
        <source>the proxy failed</source>
        <translation>プロキシで失敗しました</translation>
    </message>
    <message>
        <location filename="../../app/TFailureWording.cpp" line="22"/>
        <source>the host name is not known</source>
        <translation>ホスト名が見つかりません</translation>
    </message>
    <message>
        <location filename="../../app/TFailureWording.cpp" line="23"/>
        <source>more than five redirects</source>
        <translation>リダイレクトが 5 回を超えました</translation>
    </message>
    <message>
        <location filename="../../app/TFailureWording.cpp" line="24"/>
        <source>the answer is larger than 64 MiB</source>
        <translation>応答が 64 MiB を超えています</translation>
    </message>
    <message>
        <location filename="../../app/TFailureWording.cpp" line="25"/>
        <source>abandoned</source>
        <translation>破棄しました</translation>
    </message>
    <message>
        <location filename="../../app/TFailureWording.cpp" line="26"/>
        <source>the transfer failed</source>
        <translation>転送に失敗しました</translation>
    </message>
</context>
<context>
    <name>TSettingsTable</name>
    <message>
        <location filename="../../app/TSettingsTable.cpp" line="59"/>
        <source>write the sitemap to FILE once the crawl has ended; a
file is replaced whole or not at all, a device or FIFO
is written in place; &quot;-&quot; is standard output</source>
        <translation>クロールが終わってからサイトマップを FILE に書き出す。
ファイルは全体を置き換えるか、まったく変えないかの
どちらか。デバイスや FIFO にはその場で書き込む。
&quot;-&quot; は標準出力</translation>
    </message>
    <message>
        <location filename="../../app/TSettingsTable.cpp" line="65"/>
        <source>leave &lt;priority&gt; out of the sitemap</source>
        <translation>サイトマップに &lt;priority&gt; を入れない</translation>
    </message>
    <message>
        <location filename="../../app/TSettingsTable.cpp" line="67"/>
        <source>leave &lt;lastmod&gt; out of the sitemap</source>
        <translation>サイトマップに &lt;lastmod&gt; を入れない</translation>
    </message>
    <message>
        <location filename="../../app/TSettingsTable.cpp" line="70"/>
        <source>what &lt;lastmod&gt; says: &quot;header&quot;, the page&apos;s Last-Modified
(default); &quot;content&quot;, when its content was last seen
to change (needs --state: a page whose body is the same
as in the last crawl keeps its date)</source>
        <translation>&lt;lastmod&gt; に書く日付: &quot;header&quot; はページの
Last-Modified（既定）、&quot;content&quot; は内容が最後に
変わったと分かった時（--state が必要。前回の探索と
本文が同じページは日付をそのまま保つ）</translation>
    </message>
    <message>
        <location filename="../../app/TSettingsTable.cpp" line="90"/>
        <source>over %1 URLs or %2 bytes, FILE becomes a
sitemap index and the URLs go into FILE-1.xml,
FILE-2.xml, ... beside it (FILE-b1.xml, ... while
the index there names FILE-1.xml, ...; the older
set is removed once the new one is in place)</source>
        <translation>%1 URL または %2 バイトを超えたら FILE を
サイトマップ インデックスにし、URL は同じフォルダーの
FILE-1.xml、FILE-2.xml ... に分けて書き出す（そこに
あるインデックスが FILE-1.xml ... を載せているときは
FILE-b1.xml ... に書き出し、古い組は新しい組を置いて
から削除する）</translation>
    </message>
    <message>
        <location filename="../../app/TSettingsTable.cpp" line="101"/>
        <source>at most N URLs a file (%1 to %2)</source>
        <translation>1 ファイルに最大 N URL（%1～%2）</translation>
    </message>
    <message>
        <location filename="../../app/TSettingsTable.cpp" line="108"/>
        <source>at most N bytes a file, uncompressed (%1 to %2)</source>
        <translation>1 ファイルに最大 N バイト、圧縮前の大きさで
（%1～%2）</translation>
    </message>
    <message>
        <location filename="../../app/TSettingsTable.cpp" line="114"/>
        <source>where the files will be published: the index lists URL
followed by each part&apos;s name (default: the start URL&apos;s
site root)</source>
        <translation>ファイルを公開する場所。インデックスには URL に各
ファイルの名前を続けて載せる（既定: START_URL の
サイトのルート）</translation>
    </message>
    <message>
        <location filename="../../app/TSettingsTable.cpp" line="119"/>
        <source>gzip every file written; names get &quot;.gz&quot;</source>
        <translation>書き出すファイルをすべて gzip で圧縮する。名前に
&quot;.gz&quot; が付く</translation>
    </message>
    <message>
        <location filename="../../app/TSettingsTable.cpp" line="121"/>
        <source>name the XSL stylesheet at URL in every file written,
so that a browser shows it as a table (data/sitemap.xsl
is one)</source>
        <translation>書き出すファイルすべてに URL の XSL スタイルシートを
指定し、ブラウザーで表として見られるようにする
（data/sitemap.xsl がそのまま使える）</translation>
    </message>
    <message>
        <location filename="../../app/TSettingsTable.cpp" line="127"/>
        <source>list with each URL the alternates of other languages
its page declares (hreflang links and Link headers)</source>
        <translation>各 URL に、そのページが示す他の言語の代替ページ
（hreflang の link 要素と Link ヘッダー）も載せる</translation>
    </message>
    <message>
        <location filename="../../app/TSettingsTable.cpp" line="131"/>
        <source>list with each URL the images of its page (&lt;img src&gt;,
http and https only, at most 1,000 a page)</source>
        <translation>各 URL に、そのページの画像（img 要素の src。http と
https だけ、1 ページに最大 1,000 個）も載せる</translation>
    </message>
    <message>
        <location filename="../../app/TSettingsTable.cpp" line="136"/>
        <source>stop after N pages (the sitemap and report are still
written)</source>
        <translation>N ページで停止する（サイトマップとレポートは書き出す）</translation>
    </message>
    <message>
        <location filename="../../app/TSettingsTable.cpp" line="140"/>
        <source>follow links at most N clicks from the start URL</source>
        <translation>START_URL から N クリック以内のリンクだけをたどる</translation>
    </message>
    <message>
        <location filename="../../app/TSettingsTable.cpp" line="142"/>
        <source>only add links whose URL matches one of these
(repeatable)</source>
        <translation>URL がこのどれかに一致するリンクだけを追加する
（複数指定可）</translation>
    </message>
    <message>
        <location filename="../../app/TSettingsTable.cpp" line="146"/>
        <source>never add links whose URL matches one of these
(repeatable)</source>
        <translation>URL がこのどれかに一致するリンクは追加しない
（複数指定可）</translation>
    </message>
    <message>
        <location filename="../../app/TSettingsTable.cpp" line="150"/>
        <source>fetch and follow pages whose URL matches one of
these, but leave them out of the sitemap
(repeatable)</source>
        <translation>URL がこのどれかに一致するページは取得してリンクも
たどるが、サイトマップには載せない
（複数指定可）</translation>
    </message>
    <message>
        <location filename="../../app/TSettingsTable.cpp" line="159"/>
        <source>keep the crawl&apos;s state in FILE (SQLite) as it goes; the
next crawl with the same FILE asks only for what changed
(the start URL, --indexable, --max-depth, --include,
--exclude and the robots name in --user-agent must stay
the same)</source>
        <translation>探索の状態を FILE（SQLite）に記録しながら進む。
同じ FILE を使う次の探索は、変わったページだけを
問い合わせる（開始URL、--indexable、--max-depth、
--include、--exclude、--user-agent の robots 用の
名前は同じにすること）</translation>
    </message>
    <message>
        <location filename="../../app/TSettingsTable.cpp" line="166"/>
        <source>continue the interrupted crawl kept in --state FILE</source>
        <translation>--state FILE に残した、中断した探索を続ける</translation>
    </message>
    <message>
        <location filename="../../app/TSettingsTable.cpp" line="178"/>
        <source>the User-Agent header (default: %1)</source>
        <translation>User-Agent ヘッダー（既定: %1）</translation>
    </message>
    <message>
        <location filename="../../app/TSettingsTable.cpp" line="185"/>
        <source>send this header with every request to the site,
such as a staging site&apos;s token (repeatable; never
shown, nor sent where a redirect leads elsewhere)</source>
        <translation>サイトへのリクエストすべてにこのヘッダーを付ける
（ステージング サイトのトークンなど。複数指定可。
値は表示せず、リダイレクト先が別のホストなら送らない）</translation>
    </message>
    <message>
        <location filename="../../app/TSettingsTable.cpp" line="195"/>
        <source>at least MS milliseconds between the starts of two
requests</source>
        <translation>リクエストを始める間隔を最低 MS ミリ秒あける</translation>
    </message>
    <message>
        <location filename="../../app/TSettingsTable.cpp" line="200"/>
        <source>try again up to N times after no answer, 429 or 5xx,
waiting what Retry-After says (at most %1 s) or 1 s,
2 s, 4 s ...</source>
        <translation>応答がない、429、5xx のとき最大 N 回やり直す。待つ
時間は Retry-After の値（最大 %1 秒）、なければ
1 秒、2 秒、4 秒 ...</translation>
    </message>
    <message>
        <location filename="../../app/TSettingsTable.cpp" line="211"/>
        <source>connect and no-progress time-outs (default %1); one
request never takes longer than ten times this</source>
        <translation>接続と無通信のタイムアウト（既定 %1）。1 つの
リクエストにはその 10 倍より長くかけない</translation>
    </message>
    <message>
        <location filename="../../app/TSettingsTable.cpp" line="221"/>
        <source>up to N requests at once on N connections, or as
streams of one on an HTTP/2 site (%1 to %2, default
%3); the results are the same, in the same order</source>
        <translation>N 本の接続で（HTTP/2 のサイトでは 1 本の接続の
ストリームとして）最大 N 件のリクエストを同時に送る
（%1～%2、既定 %3）。結果は同じで、順序も変わらない</translation>
    </message>
    <message>
        <location filename="../../app/TSettingsTable.cpp" line="230"/>
        <source>an HTTP proxy: scheme and host, such as
http://127.0.0.1:3128</source>
        <translation>HTTP プロキシ。http://127.0.0.1:3128 のように
スキームとホストで指定する</translation>
    </message>
    <message>
        <location filename="../../app/TSettingsTable.cpp" line="235"/>
        <source>the proxy&apos;s port (default: the URL&apos;s, else %1)</source>
        <translation>プロキシのポート（既定: URL のポート、なければ %1）</translation>
    </message>
    <message>
        <location filename="../../app/TSettingsTable.cpp" line="243"/>
        <source>ask for uncompressed answers only (by default gzip,
deflate, br and zstd are accepted and decoded)</source>
        <translation>圧縮しない応答だけを求める（既定では gzip、deflate、
br、zstd の圧縮を受け付けて展開する）</translation>
    </message>
    <message>
        <location filename="../../app/TSettingsTable.cpp" line="250"/>
        <source>also trust the certificate authorities in FILE (PEM),
such as a private one</source>
        <translation>FILE（PEM）にある認証局も信頼する（独自の認証局
など）</translation>
    </message>
    <message>
        <location filename="../../app/TSettingsTable.cpp" line="255"/>
        <source>list only what search engines should index: honour
robots.txt, noindex, nofollow, canonical links; leave
out redirects and answers that are not HTML</source>
        <translation>検索エンジンがインデックスすべきものだけを載せる。
robots.txt、noindex、nofollow、canonical リンクに
従い、リダイレクトと HTML 以外の応答は載せない</translation>
    </message>
    <message>
        <location filename="../../app/TSettingsTable.cpp" line="261"/>
        <source>one JSON object per page on standard output:
{&quot;c&quot;:1,&quot;m&quot;:3,&quot;connectErr&quot;:false,&quot;url&quot;:&quot;...&quot;,&quot;pri&quot;:&quot;1.0&quot;,
 &quot;gmt&quot;:&quot;...&quot;,&quot;title&quot;:&quot;...&quot;}
with --indexable or --report also status, finalUrl,
referrer, depth, listed and reason</source>
        <translation>ページごとに JSON オブジェクトを 1 行ずつ標準出力に
書き出す:
{&quot;c&quot;:1,&quot;m&quot;:3,&quot;connectErr&quot;:false,&quot;url&quot;:&quot;...&quot;,&quot;pri&quot;:&quot;1.0&quot;,
 &quot;gmt&quot;:&quot;...&quot;,&quot;title&quot;:&quot;...&quot;}
--indexable か --report があれば status、finalUrl、
referrer、depth、listed、reason も付く</translation>
    </message>
    <message>
        <location filename="../../app/TSettingsTable.cpp" line="269"/>
        <source>a CSV line for every URL found: url, status, error,
final_url, referrer, depth, listed, reason, title
(&quot;-&quot;: standard output)</source>
        <translation>見つかった URL ごとに CSV を 1 行書き出す: url、
status、error、final_url、referrer、depth、listed、
reason、title（&quot;-&quot; は標準出力）</translation>
    </message>
    <message>
        <location filename="../../app/TSettingsTable.cpp" line="274"/>
        <source>exit with status 5 when a URL answered 400 or more,
or not at all, naming the first ones on standard
error (the files are written all the same)</source>
        <translation>400 以上で応答した URL か、応答のなかった URL が
あれば、最初のいくつかを標準エラー出力に示して
終了ステータス 5 で終わる（ファイルは書き出す）</translation>
    </message>
    <message>
        <location filename="../../app/TSettingsTable.cpp" line="281"/>
        <source>this text</source>
        <translation>このヘルプ</translation>
    </message>
    <message>
        <location filename="../../app/TSettingsTable.cpp" line="283"/>
        <source>the program&apos;s version</source>
        <translation>プログラムのバージョン</translation>
    </message>
    <message>
        <location filename="../../app/TSettingsTable.cpp" line="334"/>
        <source>Output</source>
        <translation>出力</translation>
    </message>
    <message>
        <location filename="../../app/TSettingsTable.cpp" line="335"/>
        <source>Scope</source>
        <translation>範囲</translation>
    </message>
    <message>
        <location filename="../../app/TSettingsTable.cpp" line="336"/>
        <source>Politeness</source>
        <translation>サーバーへの配慮</translation>
    </message>
    <message>
        <location filename="../../app/TSettingsTable.cpp" line="337"/>
        <source>Indexing</source>
        <translation>インデックス</translation>
    </message>
    <message>
        <location filename="../../app/TSettingsTable.cpp" line="338"/>
        <source>Reporting</source>
        <translation>報告</translation>
    </message>
    <message>
        <location filename="../../app/TSettingsTable.cpp" line="345"/>
        <source>PCRE2, searched anywhere in the absolute URL,
case-sensitive unless the pattern says (?i); the start
URL is always fetched</source>
        <translation>PCRE2。絶対 URL のどこに一致してもよい。パターンに
(?i) がなければ大文字と小文字を区別する。START_URL
は必ず取得する</translation>
    </message>
    <message>
        <location filename="../../app/TSettingsTable.cpp" line="169"/>
        <source>also start from the URLs in the site&apos;s own sitemaps
(robots.txt&apos;s Sitemap lines, else /sitemap.xml;
indexes followed, at most 50 files); the report
then ends with a source: link, sitemap (no page
links to it) or both, and is written at the end</source>
        <translation>サイト自身のサイトマップにある URL からも探索を始める
（robots.txt の Sitemap 行、なければ /sitemap.xml。
インデックスもたどり、最大 50 ファイル）。レポートの
末尾に出所の列（link、sitemap（どのページからも
リンクされていない）、both）が付き、終了時に書かれる</translation>
    </message>
    <message>
        <location filename="../../app/TSettingsTable.cpp" line="80"/>
        <source>write the dates of &lt;lastmod&gt; in ZONE: local (this
machine&apos;s zone, summer time included), utc, or an
offset +HH:MM or -HH:MM (default %1)</source>
        <translation>&lt;lastmod&gt; の日時を ZONE で書く。local はこの
コンピューターのタイムゾーン（夏時間も含む）、ほかに
utc、または +HH:MM か -HH:MM の時差（既定 %1）</translation>
    </message>
    <message>
        <location filename="../../app/TSettingsTable.cpp" line="279"/>
        <source>no progress line on the terminal and no summary
at the end</source>
        <translation>端末に進み具合も、終わりのまとめも表示しない</translation>
    </message>
</context>
<context>
    <name>TToolText</name>
    <message>
        <location filename="../TCrawlOptions.cpp" line="46"/>
        <source>--%1 needs a whole number from %2 to %3, not &quot;%4&quot;</source>
        <translation>--%1 には %2 から %3 までの整数を指定してください（&quot;%4&quot; は使えません）</translation>
    </message>
    <message>
        <location filename="../TCrawlOptions.cpp" line="48"/>
        <source>--%1 needs a file name</source>
        <translation>--%1 にはファイル名が必要です</translation>
    </message>
    <message>
        <location filename="../TCrawlOptions.cpp" line="49"/>
        <source>--%1 needs a text</source>
        <translation>--%1 には文字列が必要です</translation>
    </message>
    <message>
        <location filename="../TCrawlOptions.cpp" line="63"/>
        <source>--header needs &quot;NAME: VALUE&quot;, a colon after the name</source>
        <translation>--header には「NAME: VALUE」のように名前の後にコロンを付けて指定してください</translation>
    </message>
    <message>
        <location filename="../TCrawlOptions.cpp" line="65"/>
        <source>--header has a name that is no header name: &quot;%1&quot;</source>
        <translation>--header の名前がヘッダー名として正しくありません：&quot;%1&quot;</translation>
    </message>
    <message>
        <location filename="../TCrawlOptions.cpp" line="67"/>
        <source>--header &quot;%1&quot; holds a line break</source>
        <translation>--header &quot;%1&quot; に改行が含まれています</translation>
    </message>
    <message>
        <location filename="../TCrawlOptions.cpp" line="156"/>
        <source>--%1 given more than once</source>
        <translation>--%1 が複数回指定されています</translation>
    </message>
    <message>
        <location filename="../TCrawlOptions.cpp" line="161"/>
        <source>no START_URL given</source>
        <translation>START_URL が指定されていません</translation>
    </message>
    <message>
        <location filename="../TCrawlOptions.cpp" line="162"/>
        <source>more than one START_URL given</source>
        <translation>START_URL が複数指定されています</translation>
    </message>
    <message>
        <location filename="../TCrawlOptions.cpp" line="179"/>
        <source>--events and --output - both want standard output</source>
        <translation>--events と --output - の両方が標準出力を使おうとしています</translation>
    </message>
    <message>
        <location filename="../TCrawlOptions.cpp" line="188"/>
        <source>--split writes several files: it needs --output FILE</source>
        <translation>--split は複数のファイルを書き出すため、--output FILE が必要です</translation>
    </message>
    <message>
        <location filename="../TCrawlOptions.cpp" line="271"/>
        <source>--resume needs --state FILE</source>
        <translation>--resume には --state FILE が必要です</translation>
    </message>
    <message>
        <location filename="../TCrawlOptions.cpp" line="279"/>
        <source>--lastmod-from takes &quot;header&quot; or &quot;content&quot;, not &quot;%1&quot;</source>
        <translation>--lastmod-from には &quot;header&quot; か &quot;content&quot; を指定します（&quot;%1&quot; は使えません）</translation>
    </message>
    <message>
        <location filename="../TCrawlOptions.cpp" line="283"/>
        <source>--lastmod-from content needs --state FILE</source>
        <translation>--lastmod-from content には --state FILE が必要です</translation>
    </message>
    <message>
        <location filename="../TCrawlOptions.cpp" line="299"/>
        <source>--resume cannot be combined with --from-sitemaps: crawl again without --resume</source>
        <translation>--resume は --from-sitemaps と併用できません: --resume なしでクロールし直してください</translation>
    </message>
    <message>
        <location filename="../TCrawlOptions.cpp" line="318"/>
        <source>Ctrl+C stops the crawl after the page being fetched, then writes what was
crawled; a second Ctrl+C abandons that page. SIGTERM and SIGHUP abandon it at
once.

Exit status:
  0    the crawl ended and the sitemap was written
  1    a failure: a file could not be written, or the crawl ended early
  2    bad arguments: also a start URL without scheme or host, or an output or
       report path that cannot be written (found before any request)
  3    the start URL did not answer
  4    nothing to list: no page answered with a page that can be listed
  5    with --fail-on-broken, when nothing above applies: a URL answered 400
       or more, or not at all (the files are written all the same)
  130  stopped by Ctrl+C (what was crawled is written)
  129, 143  ended by SIGHUP, SIGTERM (what was crawled is written)
</source>
        <translation>Ctrl+C を押すと、取得中のページが終わったところでクロールを止め、それまで
の結果を書き出します。もう一度 Ctrl+C を押すと、そのページを破棄します。
SIGTERM と SIGHUP は取得中のページをすぐに破棄します。

終了ステータス:
  0    クロールが終わり、サイトマップを書き出した
  1    失敗: ファイルを書き出せなかった、またはクロールが途中で終わった
  2    引数の誤り: スキームやホストのない START_URL、書き込めない出力先や
       レポートのパスも含む（どのリクエストよりも前に検出する）
  3    START_URL が応答しなかった
  4    載せるものがない: サイトマップに載せられるページが 1 つもなかった
  5    --fail-on-broken のとき、上のどれにも当たらなければ: 400 以上で応答
       した URL か、応答のなかった URL がある（ファイルは書き出す）
  130  Ctrl+C で停止した（それまでの結果は書き出す）
  129, 143  SIGHUP、SIGTERM で終了した（それまでの結果は書き出す）
</translation>
    </message>
    <message>
        <location filename="../TCrawlOptions.cpp" line="53"/>
        <source>--base-url needs an http or https URL with a host, not &quot;%1&quot;</source>
        <translation>--base-url にはホストを含む http または https の URL を指定してください（&quot;%1&quot; は使えません）</translation>
    </message>
    <message>
        <location filename="../TCrawlOptions.cpp" line="55"/>
        <source>--base-url must not hold spaces or control characters: &quot;%1&quot;</source>
        <translation>--base-url に空白や制御文字は使えません：&quot;%1&quot;</translation>
    </message>
    <message>
        <location filename="../TCrawlOptions.cpp" line="57"/>
        <source>--base-url has a port that is not a number from 1 to 65535: &quot;%1&quot;</source>
        <translation>--base-url のポートが 1 から 65535 までの数値ではありません：&quot;%1&quot;</translation>
    </message>
    <message>
        <location filename="../TCrawlOptions.cpp" line="59"/>
        <source>--base-url has a host that is not valid: &quot;%1&quot;</source>
        <translation>--base-url のホストが正しくありません：&quot;%1&quot;</translation>
    </message>
    <message>
        <location filename="../TCrawlOptions.cpp" line="61"/>
        <source>--base-url is not a valid URL: &quot;%1&quot;</source>
        <translation>--base-url は正しい URL ではありません：&quot;%1&quot;</translation>
    </message>
    <message>
        <location filename="../TCrawlOptions.cpp" line="72"/>
        <source>--ca-file cannot read &quot;%1&quot;: %2</source>
        <translation>--ca-file のファイル &quot;%1&quot; を読み込めません。%2</translation>
    </message>
    <message>
        <location filename="../TCrawlOptions.cpp" line="307"/>
        <source>Usage: lintrove-crawl [options] START_URL

Crawls the site of START_URL as the Lintrove window does (same engine, same
start URL rules) and writes its sitemap. Only pages on the start URL&apos;s host and
port are crawled. Without --output and --events the sitemap goes to standard
output.
</source>
        <translation>使い方: lintrove-crawl [オプション] START_URL

START_URL のサイトを Lintrove のウィンドウと同じようにクロールし（同じ
エンジン、開始 URL の扱いも同じ）、サイトマップを書き出します。クロール
するのは START_URL と同じホストとポートのページだけです。--output も
--events も指定しなければ、サイトマップは標準出力に書き出します。
</translation>
    </message>
    <message>
        <location filename="../TCrawlOptions.cpp" line="51"/>
        <source>invalid pattern &quot;%1&quot; at offset %2: %3</source>
        <translation>正規表現 &quot;%1&quot; の位置 %2 に誤りがあります：%3</translation>
    </message>
    <message>
        <location filename="../TCrawlOptions.cpp" line="229"/>
        <source>--proxy-port needs --proxy</source>
        <translation>--proxy-port には --proxy が必要です</translation>
    </message>
    <message>
        <location filename="../TCrawlOptions.cpp" line="241"/>
        <source>--proxy needs a scheme and a host, such as http://127.0.0.1, not &quot;%1&quot;</source>
        <translation>--proxy には http://127.0.0.1 のようにスキームとホストを指定してください（&quot;%1&quot; は使えません）</translation>
    </message>
    <message>
        <location filename="../TCrawlOptions.cpp" line="255"/>
        <source>--proxy has a port that is not a number from 1 to 65535: &quot;%1&quot;</source>
        <translation>--proxy のポートが 1 から 65535 までの数値ではありません：&quot;%1&quot;</translation>
    </message>
    <message>
        <location filename="../ToolWording.cpp" line="18"/>
        <source>no such file or folder</source>
        <translation>ファイルまたはフォルダーがありません</translation>
    </message>
    <message>
        <location filename="../ToolWording.cpp" line="20"/>
        <source>permission denied</source>
        <translation>アクセスが拒否されました</translation>
    </message>
    <message>
        <location filename="../ToolWording.cpp" line="21"/>
        <source>it is a folder</source>
        <translation>フォルダーです</translation>
    </message>
    <message>
        <location filename="../ToolWording.cpp" line="22"/>
        <source>a part of the path is not a folder</source>
        <translation>パスの途中にフォルダーでないものがあります</translation>
    </message>
    <message>
        <location filename="../ToolWording.cpp" line="23"/>
        <source>no space left on the device</source>
        <translation>デバイスに空き領域がありません</translation>
    </message>
    <message>
        <location filename="../ToolWording.cpp" line="24"/>
        <source>read-only file system</source>
        <translation>読み取り専用のファイルシステムです</translation>
    </message>
    <message>
        <location filename="../ToolWording.cpp" line="25"/>
        <source>the file is too large</source>
        <translation>ファイルが大きすぎます</translation>
    </message>
    <message>
        <location filename="../ToolWording.cpp" line="26"/>
        <source>the reader went away</source>
        <translation>読み出し側が閉じられました</translation>
    </message>
    <message>
        <location filename="../ToolWording.cpp" line="49"/>
        <source>cannot create file &quot;%1&quot;: %2</source>
        <translation>ファイル &quot;%1&quot; を作成できません。%2</translation>
    </message>
    <message>
        <location filename="../ToolWording.cpp" line="50"/>
        <source>cannot write file &quot;%1&quot;: %2</source>
        <translation>ストリームへの書き込みエラー（&quot;%1&quot;：%2）</translation>
    </message>
    <message>
        <location filename="../ToolWording.cpp" line="58"/>
        <source>cannot open the crawl state &quot;%1&quot;: %2</source>
        <translation>探索の状態「%1」を開けません: %2</translation>
    </message>
    <message>
        <location filename="../ToolWording.cpp" line="60"/>
        <source>&quot;%1&quot; is not a crawl state of lintrove-crawl; the file was left as it was</source>
        <translation>「%1」は lintrove-crawl の探索の状態ではありません。ファイルはそのままです</translation>
    </message>
    <message>
        <location filename="../ToolWording.cpp" line="62"/>
        <source>the crawl state &quot;%1&quot; is damaged or not a database (%2); the file was left as it was</source>
        <translation>探索の状態「%1」は壊れているか、データベースではありません（%2）。ファイルはそのままです</translation>
    </message>
    <message>
        <location filename="../ToolWording.cpp" line="65"/>
        <source>the crawl state &quot;%1&quot; was written by a newer lintrove-crawl (version %2 of the file)</source>
        <translation>探索の状態「%1」は新しい lintrove-crawl が書いたものです（ファイルの版 %2）</translation>
    </message>
    <message>
        <location filename="../ToolWording.cpp" line="68"/>
        <source>the crawl state &quot;%1&quot; is in use by another crawl</source>
        <translation>探索の状態「%1」は別の探索が使用中です</translation>
    </message>
    <message>
        <location filename="../ToolWording.cpp" line="70"/>
        <source>cannot write the crawl state &quot;%1&quot;: %2; it keeps what was written before</source>
        <translation>探索の状態「%1」に書き込めません: %2。それまでに書いた内容は残ります</translation>
    </message>
    <message>
        <location filename="../ToolWording.cpp" line="73"/>
        <source>the crawl state &quot;%1&quot; belongs to a crawl of %2: give another file for this start URL</source>
        <translation>探索の状態「%1」は %2 の探索のものです。この開始URLには別のファイルを指定してください</translation>
    </message>
    <message>
        <location filename="../ToolWording.cpp" line="76"/>
        <source>the crawl state &quot;%1&quot; was kept with other values of %2: give the same ones, or another file</source>
        <translation>探索の状態「%1」は %2 の値が異なる探索のものです。同じ値にするか、別のファイルを指定してください</translation>
    </message>
    <message>
        <location filename="../ToolWording.cpp" line="79"/>
        <source>--resume: the crawl state &quot;%1&quot; holds no crawl to resume</source>
        <translation>--resume: 探索の状態「%1」には再開する探索がありません</translation>
    </message>
    <message>
        <location filename="../ToolWording.cpp" line="94"/>
        <source>the sitemap on standard output</source>
        <translation>標準出力に書き出すサイトマップ</translation>
    </message>
    <message>
        <location filename="../ToolWording.cpp" line="99"/>
        <source>--events (standard output)</source>
        <translation>--events（標準出力）</translation>
    </message>
    <message>
        <location filename="../ToolWording.cpp" line="103"/>
        <source>%1 and %2 write to the same file</source>
        <translation>%1 と %2 が同じファイルに書き込もうとしています</translation>
    </message>
    <message>
        <location filename="../ToolWording.cpp" line="107"/>
        <source>%1 has the name of a part of the split sitemap %2</source>
        <translation>%1 は分割したサイトマップ %2 のファイルと同じ名前です</translation>
    </message>
    <message>
        <location filename="../TCrawlRun.cpp" line="129"/>
        <source>the start URL has no scheme, such as https://</source>
        <translation>プロトコル フィールドが空です</translation>
    </message>
    <message>
        <location filename="../TCrawlRun.cpp" line="131"/>
        <source>the start URL has no host</source>
        <translation>ホスト フィールドが空です</translation>
    </message>
    <message>
        <location filename="../TCrawlRun.cpp" line="143"/>
        <source>--gzip: compressed data is not written to a terminal; give --output FILE</source>
        <translation>--gzip：圧縮したデータは端末に書き出しません。--output FILE を指定してください</translation>
    </message>
    <message>
        <location filename="../TCrawlRun.cpp" line="89"/>
        <source>cannot connect to the start URL: %1</source>
        <translation>指定したURLに接続できません（%1）</translation>
    </message>
    <message>
        <location filename="../TCrawlRun.cpp" line="261"/>
        <source>stopped at the page limit of %1; %2 URLs found were not fetched</source>
        <translation>ページ数の上限 %1 で停止しました。見つかった URL のうち %2 件は取得していません</translation>
    </message>
    <message>
        <location filename="../TCrawlRun.cpp" line="268"/>
        <source>out of memory after %1 pages</source>
        <translation>%1 ページを処理したところでメモリーが足りなくなりました</translation>
    </message>
    <message>
        <location filename="../TCrawlRun.cpp" line="272"/>
        <source>the crawl ended early: %1</source>
        <translation>クロールが途中で終わりました：%1</translation>
    </message>
    <message>
        <location filename="../TCrawlRun.cpp" line="282"/>
        <source>%1 links longer than 2,048 characters were not followed (the first on %2)</source>
        <translation>2,048 文字を超えるリンク %1 件はたどりませんでした（最初のものは %2 にあります）</translation>
    </message>
    <message>
        <location filename="../TCrawlRun.cpp" line="333"/>
        <source>%1 URLs shorter than 12 or longer than 2,048 characters were left out of the sitemap</source>
        <translation>12 文字未満または 2,048 文字を超える URL %1 件はサイトマップに入れませんでした</translation>
    </message>
    <message>
        <location filename="../TCrawlRun.cpp" line="349"/>
        <source>the sitemap holds %1 URLs and %2 bytes, but one file may hold at most %3 URLs and %4 bytes: --split writes a sitemap index and parts</source>
        <translation>サイトマップは %1 URL、%2 バイトですが、1 ファイルに入れられるのは %3 URL、%4 バイトまでです。--split を指定すると、サイトマップ インデックスと分割したファイルを書き出します</translation>
    </message>
    <message>
        <location filename="../TCrawlRun.cpp" line="362"/>
        <source>nothing to list: robots.txt disallows the start URL; the file was left as it was</source>
        <translation>サイトマップに載せるものがありません：robots.txt が指定したURLを禁止しています。ファイルは元のままです</translation>
    </message>
    <message>
        <location filename="../TCrawlRun.cpp" line="364"/>
        <source>nothing to list: robots.txt disallows the start URL</source>
        <translation>サイトマップに載せるものがありません：robots.txt が指定したURLを禁止しています</translation>
    </message>
    <message>
        <location filename="../TCrawlRun.cpp" line="367"/>
        <source>nothing to list: the start URL answered %1; the file was left as it was</source>
        <translation>サイトマップに載せるものがありません：指定したURLの応答は %1 でした。ファイルは元のままです</translation>
    </message>
    <message>
        <location filename="../TCrawlRun.cpp" line="382"/>
        <source>nothing to list: no page that was fetched can be listed; the file was left as it was</source>
        <translation>サイトマップに載せるものがありません：取得したページに載せられるものがありませんでした。ファイルは元のままです</translation>
    </message>
    <message>
        <location filename="../TCrawlRun.cpp" line="400"/>
        <source>%1 URLs failed: they answered 400 or more, or not at all</source>
        <translation>%1 件の URL が失敗しました（400 以上の応答、または応答なし）</translation>
    </message>
    <message>
        <location filename="../TCrawlRun.cpp" line="405"/>
        <source>failed: %1 (%2), the start URL</source>
        <translation>失敗: %1（%2）、指定したURL</translation>
    </message>
    <message>
        <location filename="../TCrawlRun.cpp" line="407"/>
        <source>failed: %1 (%2), linked from %3</source>
        <translation>失敗: %1（%2）、リンク元 %3</translation>
    </message>
    <message>
        <location filename="../TCrawlRun.cpp" line="410"/>
        <source>... and %1 more failed URLs</source>
        <translation>ほかに %1 件の URL が失敗しました</translation>
    </message>
    <message>
        <location filename="../TCrawlRun.cpp" line="482"/>
        <source>--no-list &quot;%1&quot; needs too much backtracking to decide on %2: such URLs are not listed</source>
        <translation>--no-list &quot;%1&quot; は %2 の判定にバックトラックが多すぎます：そのような URL はサイトマップに載せません</translation>
    </message>
    <message>
        <location filename="../TCrawlRun.cpp" line="486"/>
        <source>--exclude &quot;%1&quot; needs too much backtracking to decide on %2: such URLs are left out</source>
        <translation>--exclude &quot;%1&quot; は %2 の判定にバックトラックが多すぎます：そのような URL は除外します</translation>
    </message>
    <message>
        <location filename="../TCrawlRun.cpp" line="490"/>
        <source>--include &quot;%1&quot; needs too much backtracking to decide on %2: such URLs are not included</source>
        <translation>--include &quot;%1&quot; は %2 の判定にバックトラックが多すぎます：そのような URL は含めません</translation>
    </message>
    <message>
        <location filename="../TCrawlRun.cpp" line="575"/>
        <location filename="../TCrawlRun.cpp" line="596"/>
        <source>it answered %1</source>
        <translation>応答は %1 でした</translation>
    </message>
    <message>
        <location filename="../TCrawlRun.cpp" line="576"/>
        <source>robots.txt could not be read (%1): every page counts as disallowed</source>
        <translation>robots.txt を読み込めませんでした（%1）。すべてのページを禁止されたものとして扱います</translation>
    </message>
    <message>
        <location filename="../TCrawlRun.cpp" line="581"/>
        <source>robots.txt asks for a Crawl-delay of more than 60 seconds: waiting 60 seconds between requests instead</source>
        <translation>robots.txt の Crawl-delay が 60 秒を超えています。リクエストの間隔は 60 秒にします</translation>
    </message>
    <message>
        <location filename="../TCrawlRun.cpp" line="650"/>
        <source>stopping after the current page (Ctrl+C again to abandon it)</source>
        <translation>取得中のページが終わりしだい停止します（もう一度 Ctrl+C を押すと、そのページを破棄します）</translation>
    </message>
    <message>
        <location filename="../TProgressLine.cpp" line="85"/>
        <source>%1/%2 pages  %3/s  %4</source>
        <translation>%1/%2 ページ  %3/秒  %4</translation>
    </message>
    <message>
        <location filename="../TProgressLine.cpp" line="93"/>
        <source>  (waiting %1 s)</source>
        <translation>  （応答待ち %1 秒）</translation>
    </message>
    <message>
        <location filename="../main.cpp" line="51"/>
        <source>lintrove-crawl: %1
Try &apos;lintrove-crawl --help&apos;.
</source>
        <translation>lintrove-crawl: %1
&apos;lintrove-crawl --help&apos; で使い方を確認できます。
</translation>
    </message>
    <message>
        <location filename="../main.cpp" line="65"/>
        <source>out of memory</source>
        <translation>メモリーが足りなくなりました</translation>
    </message>
    <message>
        <location filename="../TCrawlOptions.cpp" line="83"/>
        <source>unknown option %1</source>
        <translation>%1 というオプションはありません</translation>
    </message>
    <message>
        <location filename="../TCrawlOptions.cpp" line="95"/>
        <source>%1 takes no value</source>
        <translation>%1 には値を指定できません</translation>
    </message>
    <message>
        <location filename="../TCrawlOptions.cpp" line="98"/>
        <location filename="../TCrawlOptions.cpp" line="109"/>
        <source>%1 needs a value</source>
        <translation>%1 には値が必要です</translation>
    </message>
    <message>
        <location filename="../TCrawlOptions.cpp" line="202"/>
        <source>--events and --report - both want standard output</source>
        <translation>--events と --report - の両方が標準出力を使おうとしています</translation>
    </message>
    <message>
        <location filename="../TCrawlOptions.cpp" line="203"/>
        <source>--report - and the sitemap both want standard output: give --output FILE</source>
        <translation>--report - とサイトマップの両方が標準出力を使おうとしています。--output FILE を指定してください</translation>
    </message>
    <message>
        <location filename="../TCrawlOptions.cpp" line="210"/>
        <source>--output and --report name the same file</source>
        <translation>--output と --report に同じファイルが指定されています</translation>
    </message>
    <message>
        <location filename="../ToolWording.cpp" line="47"/>
        <source>cannot write to standard output: %1</source>
        <translation>ストリームへの書き込みエラー（標準出力：%1）</translation>
    </message>
    <message>
        <location filename="../TCrawlRun.cpp" line="370"/>
        <source>nothing to list: the start URL answered %1</source>
        <translation>サイトマップに載せるものがありません：指定したURLの応答は %1 でした</translation>
    </message>
    <message>
        <location filename="../TCrawlRun.cpp" line="384"/>
        <source>nothing to list: no page that was fetched can be listed</source>
        <translation>サイトマップに載せるものがありません：取得したページに載せられるものがありませんでした</translation>
    </message>
    <message>
        <location filename="../TCrawlRun.cpp" line="597"/>
        <source>sitemap %1 could not be read (%2)</source>
        <translation>サイトマップ %1 を読み込めませんでした（%2）</translation>
    </message>
    <message>
        <location filename="../TCrawlRun.cpp" line="601"/>
        <source>sitemap %1 is not well-formed (line %2: %3): only the URLs before the fault were taken</source>
        <translation>サイトマップ %1 は整形式ではありません（%2 行目: %3）。誤りより前の URL だけを使います</translation>
    </message>
    <message>
        <location filename="../TCrawlRun.cpp" line="608"/>
        <source>%1 is not a sitemap: no urlset or sitemapindex of the sitemap namespace</source>
        <translation>%1 はサイトマップではありません（サイトマップの名前空間の urlset も sitemapindex もありません）</translation>
    </message>
    <message>
        <location filename="../TCrawlRun.cpp" line="611"/>
        <source>sitemap %1 holds more than 50,000 URLs: the rest were left out</source>
        <translation>サイトマップ %1 には 50,000 を超える URL があります。残りは使いません</translation>
    </message>
    <message>
        <location filename="../TCrawlRun.cpp" line="614"/>
        <source>sitemap %1 is larger than 50 MiB uncompressed: the rest was left out</source>
        <translation>サイトマップ %1 は展開後 50 MiB を超えています。残りは使いません</translation>
    </message>
    <message>
        <location filename="../TCrawlRun.cpp" line="617"/>
        <source>%1 names %2 sitemap URLs on other sites: they were left out</source>
        <translation>%1 は他のサイトの URL を %2 件挙げています。これらは使いません</translation>
    </message>
    <message>
        <location filename="../TCrawlRun.cpp" line="620"/>
        <source>sitemap index %1 is nested too deep: the files it names were not read</source>
        <translation>サイトマップインデックス %1 は入れ子が深すぎます。挙げられたファイルは読み込みません</translation>
    </message>
    <message>
        <location filename="../TCrawlRun.cpp" line="623"/>
        <source>more than 50 sitemap files: %1 were not read, from %2 on</source>
        <translation>サイトマップのファイルが 50 を超えています。%2 以降の %1 件は読み込みません</translation>
    </message>
    <message>
        <location filename="../TCrawlOptions.cpp" line="69"/>
        <source>--%1 needs local, utc, or an offset from -12:00 to +14:00 such as +09:00, not &quot;%2&quot;</source>
        <translation>--%1 には local、utc、または +09:00 のような -12:00〜+14:00 の時差を指定してください（&quot;%2&quot; は使えません）</translation>
    </message>
    <message>
        <location filename="../TCrawlRun.cpp" line="374"/>
        <source>nothing to list: no page that was fetched can be listed (the most common reason: %1); the file was left as it was</source>
        <translation>サイトマップに載せるものがありません：取得したページに載せられるものがありませんでした（最も多い理由：%1）。ファイルは元のままです</translation>
    </message>
    <message>
        <location filename="../TCrawlRun.cpp" line="378"/>
        <source>nothing to list: no page that was fetched can be listed (the most common reason: %1)</source>
        <translation>サイトマップに載せるものがありません：取得したページに載せられるものがありませんでした（最も多い理由：%1）</translation>
    </message>
    <message>
        <location filename="../TCrawlSummary.cpp" line="28"/>
        <source>%1 s</source>
        <translation>%1 秒</translation>
    </message>
    <message>
        <location filename="../TCrawlSummary.cpp" line="30"/>
        <source>%1 min %2 s</source>
        <translation>%1 分 %2 秒</translation>
    </message>
    <message>
        <location filename="../TCrawlSummary.cpp" line="31"/>
        <source>%1 h %2 min</source>
        <translation>%1 時間 %2 分</translation>
    </message>
    <message>
        <location filename="../TCrawlSummary.cpp" line="47"/>
        <source>standard output</source>
        <translation>標準出力</translation>
    </message>
    <message>
        <location filename="../TCrawlSummary.cpp" line="49"/>
        <source>%1 (%2 bytes)</source>
        <translation>%1（%2 バイト）</translation>
    </message>
    <message>
        <location filename="../TCrawlSummary.cpp" line="79"/>
        <source>%1 answered 400 or more</source>
        <translation>400 以上の応答 %1 件</translation>
    </message>
    <message>
        <location filename="../TCrawlSummary.cpp" line="80"/>
        <source>%1 got no answer</source>
        <translation>応答なし %1 件</translation>
    </message>
    <message>
        <location filename="../TCrawlSummary.cpp" line="81"/>
        <source>%1 disallowed by robots.txt</source>
        <translation>robots.txt で禁止 %1 件</translation>
    </message>
    <message>
        <location filename="../TCrawlSummary.cpp" line="82"/>
        <source>%1 marked noindex</source>
        <translation>noindex の指定 %1 件</translation>
    </message>
    <message>
        <location filename="../TCrawlSummary.cpp" line="83"/>
        <source>%1 with a canonical URL elsewhere</source>
        <translation>別の URL を正規（canonical）とするもの %1 件</translation>
    </message>
    <message>
        <location filename="../TCrawlSummary.cpp" line="84"/>
        <source>%1 redirected</source>
        <translation>リダイレクト %1 件</translation>
    </message>
    <message>
        <location filename="../TCrawlSummary.cpp" line="85"/>
        <source>%1 not HTML</source>
        <translation>HTML 以外 %1 件</translation>
    </message>
    <message>
        <location filename="../TCrawlSummary.cpp" line="86"/>
        <source>%1 matched by --no-list</source>
        <translation>--no-list に該当 %1 件</translation>
    </message>
    <message>
        <location filename="../TCrawlSummary.cpp" line="112"/>
        <source>%1 pages fetched in %2: %3 listed, %4 failed</source>
        <translation>%1 ページを取得しました（%2）：掲載 %3 件、失敗 %4 件</translation>
    </message>
    <message>
        <location filename="../TCrawlSummary.cpp" line="125"/>
        <source>, </source>
        <translation>、</translation>
    </message>
    <message>
        <location filename="../TCrawlSummary.cpp" line="127"/>
        <source>not listed: %1</source>
        <translation>掲載しなかったページ：%1</translation>
    </message>
    <message>
        <location filename="../TCrawlSummary.cpp" line="130"/>
        <source>sitemap: %1</source>
        <translation>サイトマップ：%1</translation>
    </message>
    <message>
        <location filename="../TCrawlSummary.cpp" line="143"/>
        <source>%1 to %2 (%3 files, %4 bytes)</source>
        <translation>%1 〜 %2（%3 ファイル、%4 バイト）</translation>
    </message>
    <message>
        <location filename="../TCrawlSummary.cpp" line="146"/>
        <source>sitemap: index %1, parts %2</source>
        <translation>サイトマップ：インデックス %1、分割したファイル %2</translation>
    </message>
    <message>
        <location filename="../TCrawlSummary.cpp" line="149"/>
        <source>report: %1</source>
        <translation>レポート：%1</translation>
    </message>
    <message>
        <location filename="../TCrawlSummary.cpp" line="151"/>
        <source>the crawl did not run to its end: the sitemap holds the pages crawled so far</source>
        <translation>クロールは最後まで進みませんでした：サイトマップにはそれまでに取得したページだけが載っています</translation>
    </message>
</context>
</TS>
