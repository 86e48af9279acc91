<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="ja_JP">
<context>
    <name>FileErrorText</name>
    <message>
        <location filename="../FileErrorText.cpp" line="10"/>
        <source>ファイル &quot;%1&quot; を作成できません。%2</source>
        <translation>Cannot create file &quot;%1&quot;. %2</translation>
    </message>
    <message>
        <location filename="../FileErrorText.cpp" line="11"/>
        <source>ストリームへの書き込みエラー</source>
        <translation>Error writing to the stream</translation>
    </message>
</context>
<context>
    <name>TCrawlSettingsDialog</name>
    <message>
        <location filename="../TCrawlSettingsDialog.cpp" line="59"/>
        <source>詳細設定</source>
        <translation>Settings</translation>
    </message>
    <message>
        <location filename="../TCrawlSettingsDialog.cpp" line="375"/>
        <source>最大ページ数</source>
        <translation>Maximum pages</translation>
    </message>
    <message>
        <location filename="../TCrawlSettingsDialog.cpp" line="376"/>
        <source>リンクの深さの上限</source>
        <translation>Maximum link depth</translation>
    </message>
    <message>
        <location filename="../TCrawlSettingsDialog.cpp" line="377"/>
        <source>対象にするURL</source>
        <translation>URLs to include</translation>
    </message>
    <message>
        <location filename="../TCrawlSettingsDialog.cpp" line="378"/>
        <source>除外するURL</source>
        <translation>URLs to exclude</translation>
    </message>
    <message>
        <location filename="../TCrawlSettingsDialog.cpp" line="379"/>
        <source>サイトマップに載せないURL</source>
        <translation>URLs not to list</translation>
    </message>
    <message>
        <location filename="../TCrawlSettingsDialog.cpp" line="380"/>
        <source>User-Agent</source>
        <translation>User-Agent</translation>
    </message>
    <message>
        <location filename="../TCrawlSettingsDialog.cpp" line="381"/>
        <source>リクエストの間隔（ミリ秒）</source>
        <translation>Delay between requests (ms)</translation>
    </message>
    <message>
        <location filename="../TCrawlSettingsDialog.cpp" line="382"/>
        <source>再試行の回数</source>
        <translation>Retries</translation>
    </message>
    <message>
        <location filename="../TCrawlSettingsDialog.cpp" line="383"/>
        <source>タイムアウト（秒）</source>
        <translation>Time-out (s)</translation>
    </message>
    <message>
        <location filename="../TCrawlSettingsDialog.cpp" line="384"/>
        <source>同時接続数</source>
        <translation>Connections</translation>
    </message>
    <message>
        <location filename="../TCrawlSettingsDialog.cpp" line="385"/>
        <source>CA証明書ファイル</source>
        <translation>CA certificate file</translation>
    </message>
    <message>
        <location filename="../TCrawlSettingsDialog.cpp" line="386"/>
        <source>ファイルの分割</source>
        <translation>Splitting</translation>
    </message>
    <message>
        <location filename="../TCrawlSettingsDialog.cpp" line="387"/>
        <source>1ファイルのURL数の上限</source>
        <translation>Maximum URLs per file</translation>
    </message>
    <message>
        <location filename="../TCrawlSettingsDialog.cpp" line="388"/>
        <source>1ファイルのバイト数の上限</source>
        <translation>Maximum bytes per file</translation>
    </message>
    <message>
        <location filename="../TCrawlSettingsDialog.cpp" line="389"/>
        <source>公開先のURL</source>
        <translation>Published at (URL)</translation>
    </message>
    <message>
        <location filename="../TCrawlSettingsDialog.cpp" line="390"/>
        <source>更新日のタイムゾーン</source>
        <translation>Time zone of the dates</translation>
    </message>
    <message>
        <location filename="../TCrawlSettingsDialog.cpp" line="98"/>
        <source>既定に戻す</source>
        <translation>Restore defaults</translation>
    </message>
    <message>
        <location filename="../TCrawlSettingsDialog.cpp" line="99"/>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <location filename="../TCrawlSettingsDialog.cpp" line="100"/>
        <source>キャンセル</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <location filename="../TCrawlSettingsDialog.cpp" line="160"/>
        <source>なし</source>
        <translation>none</translation>
    </message>
    <message>
        <location filename="../TCrawlSettingsDialog.cpp" line="168"/>
        <source>保存するときに確認する</source>
        <translation>Ask when saving</translation>
    </message>
    <message>
        <location filename="../TCrawlSettingsDialog.cpp" line="168"/>
        <source>上限を超えたら分割する</source>
        <translation>Split when over the limits</translation>
    </message>
    <message>
        <location filename="../TCrawlSettingsDialog.cpp" line="168"/>
        <source>分割しない</source>
        <translation>Never split</translation>
    </message>
    <message>
        <location filename="../TCrawlSettingsDialog.cpp" line="123"/>
        <location filename="../TCrawlSettingsDialog.cpp" line="171"/>
        <location filename="../TCrawlSettingsDialog.cpp" line="176"/>
        <location filename="../TCrawlSettingsDialog.cpp" line="198"/>
        <location filename="../TCrawlSettingsDialog.cpp" line="201"/>
        <location filename="../TCrawlSettingsDialog.cpp" line="231"/>
        <source>既定: %1</source>
        <translation>Default: %1</translation>
    </message>
    <message>
        <location filename="../TCrawlSettingsDialog.cpp" line="391"/>
        <source>圧縮した応答を受け取らない</source>
        <translation>Do not accept compressed answers</translation>
    </message>
    <message>
        <location filename="../TCrawlSettingsDialog.cpp" line="392"/>
        <source>検索エンジンに登録させたいページだけを載せる</source>
        <translation>List only the pages meant for search engines</translation>
    </message>
    <message>
        <location filename="../TCrawlSettingsDialog.cpp" line="393"/>
        <source>gzipで圧縮して保存する（名前に .gz が付きます）</source>
        <translation>Save gzip-compressed (names end in .gz)</translation>
    </message>
    <message>
        <location filename="../TCrawlSettingsDialog.cpp" line="176"/>
        <source>オン</source>
        <translation>on</translation>
    </message>
    <message>
        <location filename="../TCrawlSettingsDialog.cpp" line="114"/>
        <source>前回の探索を使う</source>
        <translation>Use the previous crawl</translation>
    </message>
    <message>
        <location filename="../TCrawlSettingsDialog.cpp" line="116"/>
        <source>開始URLごとに探索の状態をデータフォルダ（%1）に残します。
同じURLの次の探索では変わったページだけを取得し、
中断した探索は途中から再開できます</source>
        <translation>Keeps the state of each start URL&apos;s crawl in the data folder (%1).
The next crawl of the same URL fetches only the pages that changed,
and an interrupted crawl can be resumed where it stopped</translation>
    </message>
    <message>
        <location filename="../TCrawlSettingsDialog.cpp" line="123"/>
        <location filename="../TCrawlSettingsDialog.cpp" line="176"/>
        <source>オフ</source>
        <translation>off</translation>
    </message>
    <message>
        <location filename="../TCrawlSettingsDialog.cpp" line="188"/>
        <source>%1〜%2&#x3000;既定: %3</source>
        <translation>%1 to %2   Default: %3</translation>
    </message>
    <message>
        <location filename="../TCrawlSettingsDialog.cpp" line="200"/>
        <source>起点URLのサイトのルート</source>
        <translation>the start URL&apos;s site root</translation>
    </message>
    <message>
        <location filename="../TCrawlSettingsDialog.cpp" line="210"/>
        <source>local、utc、+HH:MM&#x3000;既定: %1</source>
        <translation>local, utc, +HH:MM   Default: %1</translation>
    </message>
    <message>
        <location filename="../TCrawlSettingsDialog.cpp" line="218"/>
        <source>参照…</source>
        <translation>Browse…</translation>
    </message>
    <message>
        <location filename="../TCrawlSettingsDialog.cpp" line="224"/>
        <source>CA証明書ファイルの選択</source>
        <translation>Choose a CA certificate file</translation>
    </message>
    <message>
        <location filename="../TCrawlSettingsDialog.cpp" line="225"/>
        <source>証明書 (*.pem *.crt);;すべてのファイル (*)</source>
        <translation>Certificates (*.pem *.crt);;All files (*)</translation>
    </message>
    <message>
        <location filename="../TCrawlSettingsDialog.cpp" line="231"/>
        <source>システムの証明書だけ</source>
        <translation>the system&apos;s certificates only</translation>
    </message>
    <message>
        <location filename="../TCrawlSettingsDialog.cpp" line="242"/>
        <source>1行に1つ（PCRE2）&#x3000;既定: %1</source>
        <translation>One a line (PCRE2)   Default: %1</translation>
    </message>
    <message>
        <location filename="../TCrawlSettingsDialog.cpp" line="409"/>
        <source>%1 から %2 までの整数を入力してください</source>
        <translation>Enter a whole number from %1 to %2</translation>
    </message>
    <message>
        <location filename="../TCrawlSettingsDialog.cpp" line="410"/>
        <source>空にはできません</source>
        <translation>Cannot be empty</translation>
    </message>
    <message>
        <location filename="../TCrawlSettingsDialog.cpp" line="412"/>
        <source>正規表現 &quot;%1&quot; の位置 %2 に誤りがあります：%3</source>
        <translation>Pattern &quot;%1&quot; has an error at offset %2: %3</translation>
    </message>
    <message>
        <location filename="../TCrawlSettingsDialog.cpp" line="413"/>
        <source>ホストを含む http または https の URL を入力してください</source>
        <translation>Enter an http or https URL with a host</translation>
    </message>
    <message>
        <location filename="../TCrawlSettingsDialog.cpp" line="414"/>
        <source>空白や制御文字は使えません</source>
        <translation>Spaces and control characters are not allowed</translation>
    </message>
    <message>
        <location filename="../TCrawlSettingsDialog.cpp" line="415"/>
        <source>ポートが 1 から 65535 までの数値ではありません</source>
        <translation>The port is not a number from 1 to 65535</translation>
    </message>
    <message>
        <location filename="../TCrawlSettingsDialog.cpp" line="416"/>
        <source>ホストが正しくありません</source>
        <translation>The host is not valid</translation>
    </message>
    <message>
        <location filename="../TCrawlSettingsDialog.cpp" line="417"/>
        <source>正しい URL ではありません</source>
        <translation>Not a valid URL</translation>
    </message>
    <message>
        <location filename="../TCrawlSettingsDialog.cpp" line="418"/>
        <source>ファイル &quot;%1&quot; を読み込めません。%2</source>
        <translation>Cannot read file &quot;%1&quot;. %2</translation>
    </message>
    <message>
        <location filename="../TCrawlSettingsDialog.cpp" line="421"/>
        <source>「名前: 値」の形で入力してください</source>
        <translation>Enter it as “Name: value”</translation>
    </message>
    <message>
        <location filename="../TCrawlSettingsDialog.cpp" line="422"/>
        <source>local、utc、または +09:00 のような -12:00〜+14:00 の時差を入力してください</source>
        <translation>Enter local, utc, or an offset from -12:00 to +14:00 such as +09:00</translation>
    </message>
</context>
<context>
    <name>TForm1</name>
    <message>
        <location filename="../TForm1.cpp" line="34"/>
        <source>探索の開始(&amp;S)</source>
        <translation>&amp;Start crawl</translation>
    </message>
    <message>
        <location filename="../TForm1.cpp" line="35"/>
        <source>途中で終了(&amp;S)</source>
        <translation>&amp;Stop crawl</translation>
    </message>
    <message>
        <location filename="../TForm1.cpp" line="36"/>
        <source>キャンセル(&amp;S)</source>
        <translation>Cancel (&amp;S)</translation>
    </message>
    <message>
        <location filename="../TForm1.cpp" line="37"/>
        <source>接続を確認しています…</source>
        <translation>Checking the connection…</translation>
    </message>
    <message>
        <location filename="../TForm1.cpp" line="147"/>
        <source>起点となるURLを入力：</source>
        <translation>Start URL:</translation>
    </message>
    <message>
        <location filename="../TForm1.cpp" line="152"/>
        <source>https://ドメイン名/</source>
        <translation>https://domain-name/</translation>
    </message>
    <message>
        <location filename="../TForm1.cpp" line="153"/>
        <source>※ご自身が管理しているサイトのみにご利用ください。</source>
        <translation>* Use this only on sites you manage yourself.</translation>
    </message>
    <message>
        <location filename="../TForm1.cpp" line="158"/>
        <source>proxy使用</source>
        <translation>Use proxy</translation>
    </message>
    <message>
        <location filename="../TForm1.cpp" line="159"/>
        <source>アドレス</source>
        <translation>Address</translation>
    </message>
    <message>
        <location filename="../TForm1.cpp" line="166"/>
        <source>ポート</source>
        <translation>Port</translation>
    </message>
    <message>
        <location filename="../TForm1.cpp" line="177"/>
        <source>進捗：</source>
        <translation>Pages:</translation>
    </message>
    <message>
        <location filename="../TForm1.cpp" line="190"/>
        <source>探索結果をSitemap.XMLファイルに保存</source>
        <translation>Save the results as a Sitemap.XML file</translation>
    </message>
    <message>
        <location filename="../TForm1.cpp" line="193"/>
        <source>最終更新日を入れる</source>
        <translation>Include last modified</translation>
    </message>
    <message>
        <location filename="../TForm1.cpp" line="196"/>
        <source>優先度を入れる</source>
        <translation>Include priority</translation>
    </message>
    <message>
        <location filename="../TForm1.cpp" line="225"/>
        <source>sitemap.xmlファイルの保存</source>
        <translation>Save sitemap.xml file</translation>
    </message>
    <message>
        <location filename="../TForm1.cpp" line="226"/>
        <source>XMLファイル (*.xml)</source>
        <translation>XML files (*.xml)</translation>
    </message>
    <message>
        <location filename="../TForm1.cpp" line="318"/>
        <source>URL</source>
        <translation>URL</translation>
    </message>
    <message>
        <location filename="../TForm1.cpp" line="318"/>
        <source>優先度</source>
        <translation>Priority</translation>
    </message>
    <message>
        <location filename="../TForm1.cpp" line="319"/>
        <source>更新日</source>
        <translation>Modified</translation>
    </message>
    <message>
        <location filename="../TForm1.cpp" line="319"/>
        <source>タイトル</source>
        <translation>Title</translation>
    </message>
    <message>
        <location filename="../TForm1.cpp" line="525"/>
        <source>指定したURLに接続できません</source>
        <translation>Cannot connect to the start URL</translation>
    </message>
    <message>
        <location filename="../TForm1.cpp" line="562"/>
        <source>探索が終了しました<byte value="xd"/>
sitemap.xmlの出力が可能です</source>
        <translation>The crawl has finished.<byte value="xd"/>
The sitemap.xml file can now be saved.</translation>
    </message>
    <message>
        <location filename="../TForm1.cpp" line="568"/>
        <source>探索が途中で終了しました<byte value="xd"/>
sitemap.xmlの出力が可能です</source>
        <translation>The crawl ended early.<byte value="xd"/>
The sitemap.xml file can now be saved.</translation>
    </message>
    <message>
        <location filename="../TForm1.cpp" line="574"/>
        <source>ページ数の上限（%1ページ）に達したので探索を終了しました<byte value="xd"/>
sitemap.xmlの出力が可能です</source>
        <translation>The crawl stopped at the page limit (%1 pages).<byte value="xd"/>
The sitemap.xml file can now be saved.</translation>
    </message>
    <message>
        <location filename="../TForm1.cpp" line="600"/>
        <source>sitemap.xmlに出力できるページがありません</source>
        <translation>There are no pages to write to sitemap.xml.</translation>
    </message>
    <message>
        <location filename="../TForm1.cpp" line="605"/>
        <source>保存するURLは%1件、%2バイトで、1つのサイトマップに入る上限（%3件・%4バイト）を超えています。<byte value="xd"/>
サイトマップインデックスと、分割したファイルに分けて保存しますか？</source>
        <translation>The sitemap holds %1 URLs and %2 bytes, more than one sitemap may hold (%3 URLs, %4 bytes).<byte value="xd"/>
Save it as a sitemap index and split files?</translation>
    </message>
    <message>
        <location filename="../TForm1.cpp" line="633"/>
        <source>保存が完了しました</source>
        <translation>The file has been saved.</translation>
    </message>
</context>
<context>
    <name>TPreviousCrawl</name>
    <message>
        <location filename="../TPreviousCrawl.cpp" line="112"/>
        <source>前回の %1 の探索は、%2ページを処理したところで中断しています。<byte value="xd"/>
途中から再開しますか？</source>
        <translation>The last crawl of %1 was interrupted after %2 pages.<byte value="xd"/>
Resume it where it stopped?</translation>
    </message>
    <message>
        <location filename="../TPreviousCrawl.cpp" line="64"/>
        <source>詳細設定の「前回の探索を使う」をオフにすると、前回の探索を使わずに探索できます。</source>
        <translation>Turn off &quot;Use the previous crawl&quot; in Settings to crawl without the previous crawl.</translation>
    </message>
    <message>
        <location filename="../TPreviousCrawl.cpp" line="122"/>
        <source>探索の状態 &quot;%1&quot; を開けません。%2</source>
        <translation>Cannot open the crawl state &quot;%1&quot;. %2</translation>
    </message>
    <message>
        <location filename="../TPreviousCrawl.cpp" line="124"/>
        <source>&quot;%1&quot; は Lintrove の探索の状態ではありません。ファイルはそのままにしてあります。</source>
        <translation>&quot;%1&quot; is not a crawl state of Lintrove. The file was left as it was.</translation>
    </message>
    <message>
        <location filename="../TPreviousCrawl.cpp" line="126"/>
        <source>探索の状態 &quot;%1&quot; は壊れているか、データベースではありません（%2）。ファイルはそのままにしてあります。</source>
        <translation>The crawl state &quot;%1&quot; is damaged or not a database (%2). The file was left as it was.</translation>
    </message>
    <message>
        <location filename="../TPreviousCrawl.cpp" line="129"/>
        <source>探索の状態 &quot;%1&quot; は新しいバージョンの Lintrove が書いたものです（ファイルの版 %2）。</source>
        <translation>The crawl state &quot;%1&quot; was written by a newer version of Lintrove (version %2 of the file).</translation>
    </message>
    <message>
        <location filename="../TPreviousCrawl.cpp" line="132"/>
        <source>探索の状態 &quot;%1&quot; は別の探索が使用中です。</source>
        <translation>The crawl state &quot;%1&quot; is in use by another crawl.</translation>
    </message>
    <message>
        <location filename="../TPreviousCrawl.cpp" line="134"/>
        <source>探索の状態 &quot;%1&quot; に書き込めません。%2<byte value="xd"/>
それまでに書き込んだ内容は残っています。</source>
        <translation>Cannot write the crawl state &quot;%1&quot;. %2<byte value="xd"/>
It keeps what was written before.</translation>
    </message>
    <message>
        <location filename="../TPreviousCrawl.cpp" line="136"/>
        <source>探索の状態 &quot;%1&quot; は %2 の探索のものです。</source>
        <translation>The crawl state &quot;%1&quot; belongs to a crawl of %2.</translation>
    </message>
    <message>
        <location filename="../TPreviousCrawl.cpp" line="142"/>
        <source>「%1」</source>
        <translation>&quot;%1&quot;</translation>
    </message>
    <message>
        <location filename="../TPreviousCrawl.cpp" line="144"/>
        <source>探索の状態 &quot;%1&quot; は、詳細設定の%2が今とは異なる探索のものです。詳細設定を前回と同じにしてください。</source>
        <translation>The crawl state &quot;%1&quot; was kept by a crawl with other values of %2 in Settings. Set them as they were for that crawl.</translation>
    </message>
    <message>
        <location filename="../TPreviousCrawl.cpp" line="145"/>
        <source>、</source>
        <translation>, </translation>
    </message>
    <message>
        <location filename="../TPreviousCrawl.cpp" line="148"/>
        <source>探索の状態 &quot;%1&quot; には再開する探索がありません。</source>
        <translation>The crawl state &quot;%1&quot; holds no crawl to resume.</translation>
    </message>
</context>
<context>
    <name>TReportButton</name>
    <message>
        <location filename="../TReportButton.cpp" line="15"/>
        <source>レポートを保存…</source>
        <translation>Save report…</translation>
    </message>
    <message>
        <location filename="../TReportButton.cpp" line="22"/>
        <source>各ページの状態と、サイトマップに載せない理由をCSVファイルに保存します</source>
        <translation>Save each page&apos;s status, and why a page is not listed, to a CSV file</translation>
    </message>
    <message>
        <location filename="../TReportButton.cpp" line="33"/>
        <source>レポートの保存</source>
        <translation>Save report</translation>
    </message>
    <message>
        <location filename="../TReportButton.cpp" line="34"/>
        <source>CSVファイル (*.csv)</source>
        <translation>CSV files (*.csv)</translation>
    </message>
    <message>
        <location filename="../TReportButton.cpp" line="66"/>
        <source>保存が完了しました</source>
        <translation>The file has been saved.</translation>
    </message>
</context>
<context>
    <name>TResultsGrid</name>
    <message>
        <location filename="../TResultsGrid.cpp" line="141"/>
        <source>URLをコピー</source>
        <translation>Copy URL</translation>
    </message>
    <message>
        <location filename="../TResultsGrid.cpp" line="149"/>
        <source>ブラウザで開く</source>
        <translation>Open in browser</translation>
    </message>
</context>
<context>
    <name>TResultsModel</name>
    <message>
        <location filename="../TResultsModel.cpp" line="334"/>
        <source>応答：HTTP %1</source>
        <translation>Answer: HTTP %1</translation>
    </message>
    <message>
        <location filename="../TResultsModel.cpp" line="336"/>
        <source>応答なし：%1</source>
        <translation>No answer: %1</translation>
    </message>
    <message>
        <location filename="../TResultsModel.cpp" line="340"/>
        <source>エラーの応答です</source>
        <translation>The server answered with an error</translation>
    </message>
    <message>
        <location filename="../TResultsModel.cpp" line="341"/>
        <source>応答がありません</source>
        <translation>No answer</translation>
    </message>
    <message>
        <location filename="../TResultsModel.cpp" line="342"/>
        <source>robots.txt で禁止されています（取得していません）</source>
        <translation>Disallowed by robots.txt (not fetched)</translation>
    </message>
    <message>
        <location filename="../TResultsModel.cpp" line="343"/>
        <source>noindex が指定されています</source>
        <translation>Marked noindex</translation>
    </message>
    <message>
        <location filename="../TResultsModel.cpp" line="344"/>
        <source>別のURLが正規のURL（canonical）です</source>
        <translation>Another URL is the canonical one</translation>
    </message>
    <message>
        <location filename="../TResultsModel.cpp" line="345"/>
        <source>リダイレクトされます（転送先：%1）</source>
        <translation>Redirects (to %1)</translation>
    </message>
    <message>
        <location filename="../TResultsModel.cpp" line="346"/>
        <source>HTMLのページではありません</source>
        <translation>Not an HTML page</translation>
    </message>
    <message>
        <location filename="../TResultsModel.cpp" line="347"/>
        <source>ページ数の上限のため取得していません</source>
        <translation>Not fetched: the page limit was reached</translation>
    </message>
    <message>
        <location filename="../TResultsModel.cpp" line="348"/>
        <source>「サイトマップに載せないURL」に一致します</source>
        <translation>Matches “URLs not to list”</translation>
    </message>
    <message>
        <location filename="../TResultsModel.cpp" line="349"/>
        <source>URLが長すぎます</source>
        <translation>The URL is too long</translation>
    </message>
    <message>
        <location filename="../TResultsModel.cpp" line="352"/>
        <source>サイトマップに載せない理由：%1</source>
        <translation>Not listed: %1</translation>
    </message>
    <message>
        <location filename="../TResultsModel.cpp" line="353"/>
        <source>リンク元：なし（起点のURL）</source>
        <translation>Linked from: none (the start URL)</translation>
    </message>
    <message>
        <location filename="../TResultsModel.cpp" line="353"/>
        <source>リンク元：%1</source>
        <translation>Linked from: %1</translation>
    </message>
</context>
<context>
    <name>TRowFilterBox</name>
    <message>
        <location filename="../TRowFilterBox.cpp" line="15"/>
        <source>一覧に表示する行</source>
        <translation>Rows shown in the list</translation>
    </message>
    <message>
        <location filename="../TRowFilterBox.cpp" line="20"/>
        <source>取得に失敗したページ</source>
        <translation>Pages that could not be fetched</translation>
    </message>
    <message>
        <location filename="../TRowFilterBox.cpp" line="21"/>
        <source>サイトマップに載せないページ（noindex、robots.txt など）</source>
        <translation>Pages not listed in the sitemap (noindex, robots.txt, ...)</translation>
    </message>
    <message>
        <location filename="../TRowFilterBox.cpp" line="31"/>
        <source>すべて（%1）</source>
        <translation>All (%1)</translation>
    </message>
    <message>
        <location filename="../TRowFilterBox.cpp" line="32"/>
        <source>エラー（%1）</source>
        <translation>Failed (%1)</translation>
    </message>
    <message>
        <location filename="../TRowFilterBox.cpp" line="33"/>
        <source>対象外（%1）</source>
        <translation>Not listed (%1)</translation>
    </message>
</context>
<context>
    <name>TSavedLine</name>
    <message>
        <location filename="../TSavedLine.cpp" line="39"/>
        <source>%1件のURLを %2 に保存しました（%3）</source>
        <translation>Saved %1 URLs to %2 (in %3)</translation>
    </message>
    <message>
        <location filename="../TSavedLine.cpp" line="41"/>
        <source>%1件のURLを %2 と分割した%3個のファイルに保存しました（%4）</source>
        <translation>Saved %1 URLs to %2 and %3 split files (in %4)</translation>
    </message>
    <message>
        <location filename="../TSavedLine.cpp" line="44"/>
        <source>一部のみ（探索を途中で終了）：%1</source>
        <translation>Partial (the crawl was stopped): %1</translation>
    </message>
</context>
<context>
    <name>TSettingsButton</name>
    <message>
        <location filename="../TSettingsButton.cpp" line="12"/>
        <source>詳細設定…</source>
        <translation>Settings…</translation>
    </message>
    <message>
        <location filename="../TSettingsButton.cpp" line="21"/>
        <source>探索と保存の詳細な設定（Ctrl+,）</source>
        <translation>Settings for crawling and saving (Ctrl+,)</translation>
    </message>
</context>
<context>
    <name>TUserDialogs</name>
    <message>
        <location filename="../TUserDialogs.cpp" line="24"/>
        <source>情報</source>
        <translation>Information</translation>
    </message>
    <message>
        <location filename="../TUserDialogs.cpp" line="39"/>
        <source>分割して保存</source>
        <translation>Split and save</translation>
    </message>
    <message>
        <location filename="../TUserDialogs.cpp" line="40"/>
        <source>1つのファイルに保存</source>
        <translation>Save as one file</translation>
    </message>
    <message>
        <location filename="../TUserDialogs.cpp" line="41"/>
        <location filename="../TUserDialogs.cpp" line="62"/>
        <source>キャンセル</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <location filename="../TUserDialogs.cpp" line="60"/>
        <source>途中から再開</source>
        <translation>Resume</translation>
    </message>
    <message>
        <location filename="../TUserDialogs.cpp" line="61"/>
        <source>最初から</source>
        <translation>Start over</translation>
    </message>
</context>
</TS>
