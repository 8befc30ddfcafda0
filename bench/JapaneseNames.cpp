/*
 * Makes repeatable file names of the kinds found in a Japanese office folder, and tells whether a
 * name begins with a kanji. JapaneseNames seeds one NameMaker, which splits the word lists once
 * and then draws a head, perhaps a second part, a suffix and an extension for each name. All draws
 * come from one random stream, so the same build gives the same names for the same seed. Changing
 * a list, a percentage or the order of draws therefore changes the names that follow. Names that
 * clash are numbered until every result is unique.
 */
#include "JapaneseNames.h"

#include <cstdio>
#include <random>
#include <string>
#include <unordered_set>

namespace zentabi::bench {

namespace {

// Each list is one string of words parted by spaces.
constexpr char kPlaces[] =
    "北海道 青森県 岩手県 宮城県 秋田県 山形県 福島県 茨城県 栃木県 群馬県 埼玉県 千葉県 東京都 神奈川県 "
    "新潟県 富山県 石川県 福井県 山梨県 長野県 岐阜県 静岡県 愛知県 三重県 滋賀県 京都府 大阪府 兵庫県 "
    "奈良県 和歌山県 鳥取県 島根県 岡山県 広島県 山口県 徳島県 香川県 愛媛県 高知県 福岡県 佐賀県 長崎県 "
    "熊本県 大分県 宮崎県 鹿児島県 沖縄県 札幌市 函館市 旭川市 小樽市 釧路市 帯広市 北見市 青森市 弘前市 "
    "八戸市 盛岡市 花巻市 仙台市 石巻市 秋田市 横手市 山形市 米沢市 鶴岡市 福島市 郡山市 会津若松市 水戸市 "
    "日立市 土浦市 宇都宮市 小山市 足利市 前橋市 高崎市 桐生市 川越市 川口市 所沢市 越谷市 草加市 熊谷市 "
    "千葉市 船橋市 柏市 松戸市 市川市 成田市 木更津市 横浜市 川崎市 相模原市 横須賀市 鎌倉市 藤沢市 "
    "小田原市 厚木市 新潟市 長岡市 上越市 富山市 高岡市 金沢市 小松市 福井市 敦賀市 甲府市 長野市 松本市 "
    "上田市 岐阜市 大垣市 高山市 静岡市 浜松市 沼津市 富士市 名古屋市 豊田市 岡崎市 豊橋市 一宮市 春日井市 "
    "津市 四日市市 伊勢市 鈴鹿市 大津市 彦根市 京都市 宇治市 舞鶴市 大阪市 堺市 豊中市 吹田市 高槻市 "
    "枚方市 東大阪市 神戸市 姫路市 西宮市 尼崎市 明石市 奈良市 橿原市 和歌山市 田辺市 鳥取市 米子市 "
    "松江市 出雲市 岡山市 倉敷市 広島市 福山市 呉市 尾道市 下関市 山口市 宇部市 徳島市 高松市 丸亀市 "
    "松山市 今治市 高知市 福岡市 北九州市 久留米市 佐賀市 唐津市 長崎市 佐世保市 熊本市 大分市 別府市 "
    "宮崎市 延岡市 鹿児島市 那覇市 沖縄市 新宿区 渋谷区 港区 千代田区 中央区 品川区 目黒区 世田谷区 "
    "大田区 杉並区 練馬区 板橋区 豊島区 北区 荒川区 足立区 葛飾区 江戸川区 江東区 墨田区 台東区 文京区 "
    "中野区 八王子市 立川市 武蔵野市 三鷹市 府中市 調布市 町田市 東京 大阪 京都 名古屋 横浜 札幌 仙台 "
    "福岡 神戸 博多 梅田 難波 天王寺 心斎橋 銀座 新橋 有楽町 丸の内 日本橋 秋葉原 上野 浅草 池袋 品川 "
    "大崎 五反田 恵比寿 代官山 中目黒 自由が丘 吉祥寺 下北沢 高円寺 荻窪 箱根 熱海 軽井沢 日光 草津 "
    "湯布院 嵐山 富士山 琵琶湖 瀬戸内 九州 四国 関東 関西 東北 北陸 中部 近畿 山陰 山陽 沖縄 長崎 "
    "金沢 奈良 鎌倉 伊豆 房総 知床 小笠原 屋久島 石垣島 宮古島 淡路島 佐渡 隠岐 対馬 伊勢 熊野 高野山 "
    "白川郷 飛騨 木曽 安曇野 蓼科 那須 尾瀬 十和田 八幡平 蔵王 松島 平泉 角館 出羽 越後 信濃 甲斐 "
    "駿河 遠江 三河 尾張 美濃 近江 山城 大和 摂津 播磨 備前 備中 安芸 周防 長門 阿波 讃岐 伊予 土佐 "
    "筑前 肥後 薩摩 日向 豊後";

// Person draws from these, and Company takes 40 in 100 of its stems from them as well.
constexpr char kSurnames[] =
    "佐藤 鈴木 高橋 田中 伊藤 渡辺 山本 中村 小林 加藤 吉田 山田 佐々木 "
    "山口 松本 井上 木村 林 斎藤 清水 山崎 森 池田 橋本 阿部 石川 山下 中島 "
    "石井 小川 前田 岡田 長谷川 藤田 後藤 近藤 村上 遠藤 青木 坂本 斉藤 "
    "福田 太田 西村 藤井 金子 岡本 藤原 中野 三浦 原田 中川 松田 竹内 小野 "
    "田村 中山 和田 石田 森田 上田 原 柴田 酒井 工藤 横山 宮崎 宮本 内田 "
    "高木 安藤 島田 谷口 大野 高田 丸山 今井 河野 藤本 村田 武田 上野 杉山 "
    "増田 小山 大塚 平野 菅原 久保 松井 千葉 岩崎 桜井 木下 野口 松尾 菊地 "
    "野村 新井 渡部 佐野 杉本 古川 大西 浜田 市川 小松 水野 西田 菅野 服部 "
    "吉川 山内 飯田 北村 東 西川 五十嵐 松岡 田口 中田 辻 関 荒木 永井 秋山 "
    "星野 小島 望月 大橋 本田 片山 土屋 堀 浅野 関口 内藤 岩田 樋口 河合 "
    "平田 大久保 川口 中西 今村 小池 宮田 川村 安田 吉村 北川 福井 岩本 "
    "荒井 南 沢田 堀内 根本 熊谷 矢野 小西 大川 早川 桑原 須藤 広瀬 宮下 "
    "黒田 小泉 大石 畑中 相沢 青山 赤坂 秋元 浅田 天野 荒川 有馬 飯塚 生田 "
    "石原 泉 磯部 市村 井手 稲葉 今泉 入江 岩井 植田 上原 牛島 臼井 内山 "
    "梅田 江口 榎本 及川 大岩 大倉 大竹 大谷 大友 岡崎 奥田 小田 落合 尾崎 "
    "海老原 甲斐 笠原 梶原 片岡 勝又 金井 金田 鎌田 神谷 亀井 川上 河村 "
    "菊池 岸本 北島 木内 城戸 久我 草野 国井 久米 倉田 栗原 黒木 桑田 児玉 "
    "小早川 駒井 西條 坂井 榊原 桜田 笹本 佐久間 沢井 塩田 篠原 柴崎 島村 "
    "志村 白石 新谷 菅 杉浦 鈴村 須田 関根 瀬川 園田 高野 滝沢 竹中 立花 "
    "谷川 玉井 千田 塚本 津田 土田 堤 寺田 徳永 戸田 富田 豊田 鳥居 中尾 "
    "長尾 仲田 成田 西山 沼田 野田 萩原 橋口 長谷部 畑 花田 羽田 馬場 早坂 "
    "原口 春日 日野 平井 広田 福本 藤川 舟橋 古田 細川 堀江 本間 前川 牧野 "
    "真下 町田 松下 丸岡 三上 水谷 溝口 三谷 緑川 宮内 村井 目黒 毛利 元木 "
    "森本 八木 安井 柳田 矢口 山岸 湯川 横田 吉岡 米田 若林 鷲尾 渡瀬";

constexpr char kGivenNames[] =
    "太郎 花子 一郎 次郎 三郎 健太 翔太 大輔 拓也 直樹 健一 誠 浩 隆 修 学 "
    "亮 悠斗 陽翔 蓮 大翔 湊 蒼 樹 悠真 颯太 陸 翔 大和 健 剛 聡 博 実 勝 茂 "
    "明 清 進 豊 稔 和夫 正男 幸子 洋子 恵子 京子 和子 久美子 由美子 裕子 "
    "直美 真由美 美香 智子 陽子 明美 愛 美咲 結衣 葵 陽菜 凛 結菜 芽依 美羽 "
    "優奈 彩花 七海 真央 千尋 舞 麻衣 恵 香織 沙織 瞳 綾 桃子 春香 夏美 秋子 "
    "冬美 玲奈 莉子 紗希 奈々 美月 優子 由紀 理恵 早紀 彩 遥 楓 大介 雄一 "
    "康弘 英樹 秀樹 哲也 達也 和也 俊介 慎也 雅人 智也 裕太 隼人 海斗 涼 航 "
    "駿 匠 樹里 美穂 真理 里美 知美 友美 静香 典子 節子 敏子 弘子 葉子 祐介 "
    "和樹 航平 光 勇気 大樹 優斗 陽太 悠人 奏太 結翔 律 碧 朝陽 慧 凪 紬 澪 "
    "杏 咲良 心春 一花 琴音 栞 詩 芽生 日葵 陽葵 柚葉 花音 菜摘 瑞希 真琴 "
    "千夏 美保 梨花 佳奈 絵美 朋子 妙子 文子 光子 昭 信夫 武 正 治 義男 功 "
    "徹 悟 仁 亘 保 忠 秀 隼 篤 努 渉 暁 源 龍之介 虎太郎 桜子 菫";

// A stem is joined to a trade with nothing between, as in 東洋 + 製作所 = 東洋製作所.
constexpr char kCompanyStems[] =
    "日本 東洋 大和 三和 富士 旭 太平洋 北日本 西日本 東日本 中央 第一 日新 昭和 平成 明治 大正 光 "
    "朝日 東亜 共栄 協和 新光 大同 三共 日東 山陽 北陸 東海 関東 九州 北海 信越 千代田 丸の内 大成 "
    "栄光 信和 和光 新和 大洋 東邦 日興 日本橋 京浜 阪神 南海 近畿 瀬戸 吉野 三光 八光 真和";

constexpr char kTrades[] =
    "製作所 商事 工業 建設 電機 物産 産業 運輸 不動産 食品 化学 印刷 設計 技研 精機 製薬 商会 "
    "商店 工務店 電子 通信 薬品 機械 鉄工所 物流 興産 重工 紙業 織物 醸造 酒造 製菓 水産 農園";

// Heads, second parts, numbered names and bracketed names all draw from this list, so editing it
// shifts more names than editing the others. Some entries mix kanji with kana, such as 打ち合わせ and
// 人間ドック.
constexpr char kNouns[] =
    "会議資料 見積書 議事録 請求書 納品書 領収書 契約書 報告書 企画書 "
    "提案書 仕様書 設計書 計画書 申請書 申込書 届出書 稟議書 発注書 注文書 "
    "明細書 履歴書 職務経歴書 名簿 一覧表 予定表 日程表 工程表 進捗表 "
    "売上表 集計表 在庫表 勤怠表 時間割 議題 会議録 月報 週報 日報 年報 "
    "決算書 予算書 予算案 事業計画 中期計画 年間計画 研修資料 説明資料 "
    "配布資料 参考資料 発表資料 講演資料 打合せ 打ち合わせ 面談記録 "
    "手順書 取扱説明書 操作手順 業務手順 作業手順 点検表 検査成績書 "
    "試験結果 品質記録 図面 写真 画像 動画 音声 録音 原稿 下書き 草案 原案 "
    "素案 資料 目録 索引 目次 表紙 別紙 添付 付録 補足 注意事項 連絡事項 "
    "案内状 招待状 挨拶状 年賀状 暑中見舞い 送付状 送り状 依頼書 承諾書 "
    "同意書 誓約書 委任状 証明書 診断書 保証書 許可証 免許証 住民票 "
    "戸籍謄本 源泉徴収票 給与明細 賞与明細 確定申告 経費精算 交通費 "
    "出張旅費 出張報告 旅程表 宿泊予約 航空券 乗車券 領収証 見積依頼 "
    "価格表 料金表 商品一覧 製品仕様 部品表 社内報 広報誌 会報 議案書 "
    "総会資料 理事会 役員会 取締役会 株主総会 定例会 勉強会 懇親会 歓迎会 "
    "送別会 忘年会 新年会 運動会 文化祭 卒業式 入学式 学級通信 学年便り "
    "保護者会 家計簿 献立表 買物 日記 旅行記 写真集 作品集 論文 卒業論文 "
    "修士論文 研究計画 実験記録 観察記録 調査報告 統計資料 分析結果 "
    "集計結果 議事次第 式次第 名刺 地図 路線図 間取り図 見取図 組織図 "
    "系統図 配置図 平面図 立面図 断面図 回路図 設計図 完成図 施工図 "
    "契約約款 就業規則 規程 要綱 要領 細則 定款 登記簿 台帳 帳簿 伝票 "
    "仕訳帳 元帳 決算報告 損益計算書 貸借対照表 資金計画 売上報告 "
    "販売計画 営業報告 顧客名簿 会員名簿 住所録 電話帳 連絡網 年表 略歴 "
    "経歴書 自己紹介 志望動機 面接 採用 人事 総務 経理 営業 開発 製造 "
    "品質管理 技術 企画 広報 法務 情報 秘書 社長 部長 課長 係長 主任 担当 "
    "本社 支社 支店 営業所 工場 倉庫 事務所 店舗 売場 教室 講義 授業 課題 "
    "宿題 試験 問題集 解答 答案 成績表 通知表 出席簿 練習 稽古 楽譜 歌詞 "
    "台本 脚本 小説 俳句 短歌 随筆 手紙 葉書 封筒 宛名 見積 発注 納期 検収 "
    "支払 入金 出金 振込 口座 残高 利益 損失 売上 原価 粗利 経費 税金 "
    "消費税 所得税 住民税 年金 保険 健康診断 人間ドック 予防接種 処方箋 "
    "家族 旅行 結婚式 誕生日 子供 運動 散歩 料理 掃除 洗濯 引越 新居 車検 "
    "修理 点検 保守 障害 対策 改善 提案 要望 苦情 問合せ 回答 確認 承認 "
    "決裁 申請 届出 登録 更新 変更 解約 退会 入会 休暇 有給 残業 出勤 退勤 "
    "勤務表 給料 賞与 退職 就職 転職 昇進 異動 辞令 任命 研修 講習 資格 "
    "検定 合格 受験 願書 推薦状 紹介状 感謝状 表彰状 愛用品 悪天候 "
    "安全管理 案内図 医療費 移転 遺言書 育児 椅子 一般 印鑑 飲食 宇宙 羽田 "
    "雨具 運営 映像 英会話 駅前 園芸 延長 演奏会 汚染 押印 黄金 屋上 温泉 "
    "音楽 河川 火災 花見 荷物 画面 介護 会計 解説 外注 概要 街路 各種 拡張 "
    "学習 楽器 割引 完了 官公庁 換気 漢字 観光 間取り 岩石 顔写真 危険物 "
    "記念写真 起案 機材 帰省 気象 季節 寄付 規約 議員 吉報 客席 休日 求人 "
    "旧館 急行 救急 牛乳 居住 漁業 共同 協定 橋梁 業者 金庫 銀行 九谷焼 "
    "区役所 空港 靴 郡 系列 形式 景観 経営 警備 芸術 劇場 欠席 血液 月謝 犬 "
    "件名 県庁 研究 見学 元号 現場 減税 個人情報 古文書 呼出 固定資産 故障 "
    "雇用 五輪 午後 後援 語学 工事 公園 広告 交流 光熱費 向上 好評 校舎 "
    "構成 港湾 号外 合宿 国語 黒板 今後 婚姻 左官 差額 査定 再発行 妻 採点 "
    "細目 菜園 財務 作文 冊子 雑誌 三者面談 参加者 山岳 産休 散策 算数 "
    "残業代 仕入 司会 四季 市役所 志望校 師匠 紙面 視察 歯科 事故 時刻表 "
    "自治会 辞書 式典 七五三 失業 室内 実績 芝生 写経 社員 車両 借用書 若手 "
    "主催 取引先 手当 首都 受付 授業料 収支 宗教 就活 秀作 秋祭り 終了 習字 "
    "集合 住宅 重要 祝賀会 宿泊 出荷 述語 春休み 巡回 順位 初期 書類 署名 "
    "女子会 除籍 商談 小学校 少年 昇格 消防 焼却 照明 障害者 上半期 乗務 城 "
    "場所 常会 条例 植物 職員 色紙 食堂 信用 寝具 心得 新規 森林 親睦 人口 "
    "図書館 水道 推薦 数学 世帯 正月 生活 成人式 制服 性能 政策 整備 晴天 "
    "清掃 税務 石碑 積立 責任者 切手 設備 節分 説明会 絶版 先方 千羽鶴 専門 "
    "川柳 戦略 選挙 全体 前期 祖父 素材 組合 創立 早退 争議 相談 草刈り "
    "騒音 増税 側溝 息子 速達 続報 村役場 他社 多目的 打撃 体育 対応 待合 "
    "退職金 代理 台風 大会 第三者 宅配 担任 単位 探索 短期 端末 段取り 男子 "
    "地域 知事 地価 茶会 着工 中間 仲介 注意 昼食 著作権 丁目 帳票 張替 "
    "町内会 長期 朝礼 調達 賃貸 通帳 津波 釣り 定期 庭 提出 締切 適用 天気 "
    "店長 転居 伝言 電気代 土地 都市 投票 東口 灯油 当番 等級 答申 統計 "
    "頭金 同窓会 道路 特許 読書 内定 南口 二次会 入札 乳児 任意 認定 熱中症 "
    "年末 燃料 農業 派遣 俳優 配送 培養 買取 梅雨 白書 博物館 薄謝 箱 畑 "
    "発送 抜粋 判子 半期 反省会 版画 販促 晩餐 番号 比較 皮膚科 非常口 "
    "飛行機 備品 美術館 筆記 百科 表彰 病院 品目 夫婦 父 付箋 布団 普通 "
    "部活 風景 封書 副業 物件 分担 文集 平日 米 壁紙 別冊 編集 弁当 保育 "
    "補助金 母 募集 方針 法人 訪問 豊作 防災 北口 牧場 本棚 翻訳 毎月 妹 枕 "
    "満期 未払 味噌 民泊 夢 命名 迷子 免税 模型 木造 目標 門 夜間 野菜 役所 "
    "薬局 輸出 油絵 郵便 遊具 予約 余白 預金 幼稚園 容器 要件 洋服 浴室 "
    "翌月 来客 落書 乱丁 利用規約 理科 陸上 立体 流通 留学 旅館 両親 "
    "料理教室 力作 緑地 林業 臨時 例会 冷蔵庫 歴史 列車 恋愛 連休 老人会 "
    "労務 録画 論述 和室 話題 湾岸 腕時計";

// Voiced (がっこう), semi-voiced (ぱん) and plain beginnings are all here, as are small kana and the
// long mark (けーき).
constexpr char kHiragana[] =
    "がっこう かいぎ あいさつ おしらせ おねがい ありがとう いろは うた えほん おもちゃ かぞく きろく "
    "くすり けいかく こども さくら しゃしん すいぞくかん せんせい そうじ たのしみ ちず つくえ てがみ "
    "とけい なつやすみ にっき ぬりえ ねこ のりもの はなび ひまわり ふゆやすみ へや ほいくえん まつり "
    "みかん むかし めも もくじ やさい ゆき よてい らくがき りょこう るすばん れんらく ろうか わたし "
    "ぎんこう ごはん じかんわり ずかん ぜんぶ ぞう だいどころ でんわ どうぶつ ぱん ぴあの ぷりん "
    "ぺんぎん ぽけっと ばす びょういん ぶどう べんとう ぼうし ひろし ゆうこ たろう はなこ みさき あおい "
    "ひなた かえで すみれ あんず いちご うさぎ えんそく おでかけ かばん きっぷ くるま けーき こうえん "
    "さんぽ しゅくだい すいか せつめい そつぎょう たいそう ちらし つうしん てんき とまと なまえ にもつ "
    "ぬいぐるみ ねんがじょう のーと はいたつ ひっこし ふりかえり へんしん ほうこく まとめ みんな "
    "むすこ めいぼ もちもの やくそく ゆうびん よやく らいしゅう りすと るーる れしぴ ろくが わすれもの "
    "おみやげ おべんとう おかいもの おまつり おしごと おんがく";

// These words also pass through HalfWidth, so a new word should keep to characters its tables
// know; others would stay full width in the middle of a half-width word. ヴァイオリン and ヴィンテージ
// exercise its separate ヴ branch.
constexpr char kKatakana[] =
    "カタログ レポート データ ファイル メモ リスト スケジュール プレゼン マニュアル ガイド テンプレート "
    "フォーマット サンプル デザイン ロゴ アイコン バナー チラシ ポスター パンフレット メニュー レシピ "
    "ノート アルバム ムービー ビデオ オーディオ ミュージック プロジェクト タスク ミーティング アジェンダ "
    "レビュー フィードバック アンケート インタビュー セミナー イベント キャンペーン プロモーション "
    "マーケティング セールス サポート サービス システム ネットワーク サーバー データベース バックアップ "
    "アーカイブ ログ エラー テスト デバッグ リリース バージョン アップデート インストール セットアップ "
    "パスワード アカウント ユーザー メンバー チーム グループ クラブ サークル クラス ゼミ レッスン "
    "トレーニング ワークショップ コンテスト オーディション ライブ コンサート ツアー チケット ホテル "
    "レストラン カフェ ショップ ストア マーケット オフィス ビル マンション アパート ハウス ガーデン パーク "
    "ビーチ スキー ゴルフ テニス サッカー バスケ ヴァイオリン ヴィンテージ ウェブ ホームページ ブログ "
    "ニュース レター メール メッセージ コメント ドラフト ファイナル オリジナル コピー スキャン プリント "
    "グラフ チャート テーブル シート ボード キャンバス スケッチ イラスト ペイント フォト ピクチャー "
    "ギャラリー ポートフォリオ プロフィール カルテ レシート インボイス クーポン ポイント ランキング "
    "ドキュメント ダウンロード アップロード スクリーンショット キャプチャ ゲーム アニメ マンガ ドラマ "
    "ピアノ ギター ドラム ダンス ヨガ ジム ランニング マラソン サイクリング キャンプ ハイキング "
    "ドライブ ピクニック パーティー ウェディング クリスマス ハロウィン バレンタイン ゴールデンウィーク";

// The accented words at the end stay partly as they are in FullWidth, which widens ASCII alone:
// café becomes ｃａｆé.
constexpr char kLatin[] =
    "Report Invoice Meeting Minutes Budget Schedule Proposal Contract Draft Final Summary Agenda Notes Memo "
    "Photo IMG DSC Scan Screenshot Backup Archive Data Sample Template Design Logo Banner Slide Presentation "
    "Handout Manual Guide Readme Changelog Release Test Plan Roadmap Estimate Quote Order Receipt Statement "
    "Payroll Timesheet Inventory Catalog Brochure Flyer Poster Menu Recipe Diary Journal Travel Trip "
    "Vacation Wedding Birthday Party Family Kids School Homework Lecture Seminar Workshop Conference Event "
    "Project Task Ticket Review Feedback Survey Interview Resume Profile Portfolio Gallery Album Music Video "
    "Movie Audio Voice Podcast Apple Banana Orange Tokyo Osaka Kyoto Sakura Fuji Zoom Excel Word Chart "
    "Graph Table Sheet Board Sketch Drawing Model Map Route Layout Diagram Blueprint Quarterly Annual "
    "Monthly Weekly Daily Sales Marketing Finance Legal Support Shipping Delivery Customer Client "
    "Partner Vendor Supplier Product Service Price Cost Profit Forecast Analysis Research Study Thesis "
    "Paper Article Blog News Letter Mail Message Comment Note Todo List Index Contents Cover Appendix "
    "école café résumé naïve Über Ångström Élan Øresund";

constexpr char kBracketWords[] =
    "重要 至急 社外秘 確定 保存版 改訂 参考 新 速報 緊急 未定 済 要確認 最新 旧 非公開 "
    "仮 案 下書き 完成 共有 個人 回覧 必読 ご案内 お知らせ 注意";

// Each entry brings its own dot, and just one. Name adds none, and JapaneseNames puts its copy
// number before the last dot, so an entry with two dots would get the number in its middle.
constexpr char kExtensions[] =
    ".pdf .docx .xlsx .pptx .txt .jpg .png .csv .zip .md .doc .xls .mp4 .heic .jpeg .mov .mp3 .html";

// Splits on the ASCII space byte by byte. That cannot cut a character in two, because every byte
// of a multi-byte UTF-8 character is 0x80 or above.
std::vector<std::string> Words(const char* list) {
  std::vector<std::string> words;
  std::string word;
  for (const char* p = list;; ++p) {
    // The closing null ends a word just as a space does, so the last word is kept without a space
    // after it.
    if (*p == ' ' || *p == '\0') {
      // Skipping empty words makes doubled, leading or trailing spaces harmless.
      if (!word.empty()) words.push_back(word);
      word.clear();
      if (*p == '\0') break;
    } else {
      word += *p;
    }
  }
  return words;
}

// Expects valid UTF-8 and does not check for it; the one irregularity it allows for is text cut
// off inside its last character.
std::u32string Decode(std::string_view text) {
  std::u32string out;
  for (size_t i = 0; i < text.size();) {
    const unsigned char lead = static_cast<unsigned char>(text[i]);
    // The lead byte gives the length: 0xE6, the first byte of 日, is below 0xF0 and so means three
    // bytes.
    const int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    // Keeps the payload bits of the lead byte; each following byte then adds six. For 日 (E6 97 A5)
    // the value goes 0x6, 0x197, 0x65E5.
    char32_t c = length == 1 ? lead : length == 2 ? lead & 0x1F : length == 3 ? lead & 0x0F : lead & 0x07;
    // The second test stops at the end of the text, so a cut character yields a partial value
    // instead of a read past the end. BeginsWithKanji relies on this.
    for (int k = 1; k < length && i + k < text.size(); ++k)
      c = (c << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    out += c;
    i += static_cast<size_t>(length);
  }
  return out;
}

// The reverse of Decode, appending to out. The branches follow the UTF-8 length limits: é is 0xE9,
// below 0x800, and gives C3 A9.
void Encode(char32_t c, std::string& out) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// Full-width katakana as a half-width one writes it: voiced marks apart.
std::string HalfWidth(std::string_view katakana) {
  // plain and half are matched by position, so they must keep the same length and order; an entry
  // added to one needs its partner at the same place in the other.
  static const std::u32string plain =
      U"アイウエオカキクケコサシスセソタチツテトナニヌネノハヒフヘホマミムメモヤユヨラリルレロワヲンァィゥェ"
      U"ォャュョッー";
  static const std::u32string half = U"ｱｲｳｴｵｶｷｸｹｺｻｼｽｾｿﾀﾁﾂﾃﾄﾅﾆﾇﾈﾉﾊﾋﾌﾍﾎﾏﾐﾑﾒﾓﾔﾕﾖﾗﾘﾙﾚﾛﾜｦﾝｧｨｩｪｫｬｭｮｯｰ";
  // voiced pairs with voicedBase by position, and semi with semiBase. Every base character must
  // also be in plain, because the lookups below use its position there without checking that it
  // was found.
  static const std::u32string voiced = U"ガギグゲゴザジズゼゾダヂヅデドバビブベボ";
  static const std::u32string voicedBase = U"カキクケコサシスセソタチツテトハヒフヘホ";
  static const std::u32string semi = U"パピプペポ";
  static const std::u32string semiBase = U"ハヒフヘホ";
  std::string out;
  for (char32_t c : Decode(katakana)) {
    if (size_t at = plain.find(c); at != std::u32string::npos) {
      Encode(half[at], out);
    } else if (size_t v = voiced.find(c); v != std::u32string::npos) {
      // Two steps: ガ is at 0 in voiced, whose base カ is at 5 in plain, so half[5] gives ｶ and the
      // mark follows. ガイド thus becomes ｶﾞｲﾄﾞ, five characters from three.
      Encode(half[plain.find(voicedBase[v])], out);
      Encode(U'ﾞ', out);
    } else if (size_t s = semi.find(c); s != std::u32string::npos) {
      Encode(half[plain.find(semiBase[s])], out);
      Encode(U'ﾟ', out);
    } else if (c == U'ヴ') {
      // ヴ is in none of the tables, so it is written out here as ウ with the voiced mark.
      Encode(U'ｳ', out);
      Encode(U'ﾞ', out);
    } else {
      // Anything the tables do not know passes through unchanged.
      Encode(c, out);
    }
  }
  return out;
}

std::string FullWidth(std::string_view ascii) {
  std::string out;
  // The printable ASCII characters after the space lie in the same order from U+FF01 on, so one
  // offset serves them all: A, 0x41, becomes 0xFF21. The space and non-ASCII characters are kept.
  for (char32_t c : Decode(ascii)) Encode(c > 0x20 && c < 0x7F ? c - 0x21 + 0xFF01 : c, out);
  return out;
}

// Holds the split lists and the random stream. Each draw advances the stream, so a name depends on
// the seed and on everything drawn before it.
class NameMaker {
 public:
  explicit NameMaker(uint32_t seed)
      : m_random(seed),
        m_places(Words(kPlaces)),
        m_surnames(Words(kSurnames)),
        m_given(Words(kGivenNames)),
        m_stems(Words(kCompanyStems)),
        m_trades(Words(kTrades)),
        m_nouns(Words(kNouns)),
        m_hiragana(Words(kHiragana)),
        m_katakana(Words(kKatakana)),
        m_latin(Words(kLatin)),
        m_bracketWords(Words(kBracketWords)),
        m_extensions(Words(kExtensions)) {}

  // Puts the parts together in reading order, for example 会議資料 + _東京 + 第2版 + .pdf.
  std::string Name() {
    std::string name = Head();
    // 45 names in 100 get a second part. Of those, 80 in 100 are joined by an underscore; the rest
    // are split evenly between a space and a hyphen.
    if (Chance(45)) name += (Chance(80) ? "_" : Chance(50) ? " " : "-") + Second();
    name += Suffix();
    return name + Pick(m_extensions);
  }

 private:
  // n must be above zero. The standard fixes the output of mt19937 but not that of its
  // distributions, so the plain remainder draws the same numbers with any standard library. Its
  // slight lean towards small values does not matter for ranges this short.
  uint32_t Below(uint32_t n) { return static_cast<uint32_t>(m_random() % n); }
  // Below(100) gives 0 to 99, so 0 means never and 100 means always.
  bool Chance(uint32_t percent) { return Below(100) < percent; }
  // The list must not be empty, or Below would divide by zero. The reference stays valid as long
  // as the maker does, since the lists are not changed after construction.
  const std::string& Pick(const std::vector<std::string>& words) {
    return words[Below(static_cast<uint32_t>(words.size()))];
  }

  std::string Person() {
    const std::string& surname = Pick(m_surnames);
    // The polite form takes the surname alone, so no given name is drawn for it.
    if (Chance(15)) return surname + "様";
    // The space here is the full-width one, U+3000. It appears in a fifth of the remaining 85 in
    // 100, which is 17 in 100 of all persons.
    return surname + (Chance(20) ? "　" : "") + Pick(m_given);
  }

  std::string Company() {
    const std::string stem = Chance(40) ? Pick(m_surnames) : Pick(m_stems);
    const std::string trade = Pick(m_trades);
    // Two of the six cases share the leading 株式会社, which gives it a third of the companies; each
    // other form gets a sixth.
    switch (Below(6)) {
      case 0:
      case 1:
        return "株式会社" + stem + trade;
      case 2:
        return stem + trade + "株式会社";
      case 3:
        return "有限会社" + stem + trade;
      case 4:
        return "(株)" + stem + trade;
      default:
        return stem + trade;
    }
  }

  // Gives 2015 to 2026, both included.
  std::string Year() { return std::to_string(2015 + Below(12)); }

  std::string Date() {
    char text[16];
    // Days stop at 28 so that the date exists in any month. The result, such as 20190307, is eight
    // characters and a null, well within the buffer.
    std::snprintf(text, sizeof text, "%s%02u%02u", Year().c_str(), 1 + Below(12), 1 + Below(28));
    return text;
  }

  // Makes names that begin with a digit, in both widths: cases 1 and 6 pass the number through
  // FullWidth, the others keep ASCII digits.
  std::string Digits() {
    switch (Below(7)) {
      case 0:
        return Year() + "年度" + Pick(m_nouns);
      case 1:
        return FullWidth(Year()) + "年度" + Pick(m_nouns);
      case 2:
        return Date() + "_" + Pick(m_nouns);
      case 3:
        return Year() + "年" + std::to_string(1 + Below(12)) + "月" + Pick(m_nouns);
      case 4:
        return std::to_string(1 + Below(12)) + "月分" + Pick(m_nouns);
      case 5: {
        char number[8];
        // Pads to two digits, so 7 gives "07_"; the largest, "99_", needs four bytes with its
        // null.
        std::snprintf(number, sizeof number, "%02u_", Below(100));
        return number + Pick(m_nouns);
      }
      default:
        return FullWidth(std::to_string(1 + Below(12))) + "月" + Pick(m_nouns);
    }
  }

  std::string Bracketed() {
    // The body is a noun half the time, and katakana or a place a quarter of the time each. It is
    // drawn before the form is chosen, and every form uses it.
    const std::string body = Chance(50) ? Pick(m_nouns) : Chance(50) ? Pick(m_katakana) : Pick(m_places);
    // Every form puts a bracket or symbol first, so BeginsWithKanji is false for these names even
    // when the word inside begins with a kanji.
    switch (Below(8)) {
      case 0:
      case 1:
        return "【" + Pick(m_bracketWords) + "】" + body;
      case 2:
        return "「" + body + "」";
      case 3:
        return "『" + body + "』" + Pick(m_nouns);
      case 4:
        return "(" + Pick(m_bracketWords) + ")" + body;
      case 5:
        return "［" + Pick(m_bracketWords) + "］" + body;
      case 6:
        return "★" + body;
      default:
        return "※" + body;
    }
  }

  std::string Head() {
    // Weights out of 100, as a shared office folder might hold them.
    const uint32_t roll = Below(100);
    // The limits are running totals, so a kind's share is its limit less the one before: nouns get
    // 55 - 33 = 22, half-width katakana 74 - 71 = 3, and Bracketed the 8 left over. Adding or
    // resizing a kind means moving all the limits after it.
    if (roll < 12) return Pick(m_places) + (Chance(40) ? Pick(m_nouns) : "");
    if (roll < 24) return Person();
    if (roll < 33) return Company();
    if (roll < 55) return Pick(m_nouns);
    if (roll < 62) return Pick(m_hiragana);
    if (roll < 71) return Pick(m_katakana);
    if (roll < 74) return HalfWidth(Pick(m_katakana));
    if (roll < 82) return Pick(m_latin);
    if (roll < 85) return FullWidth(Pick(m_latin));
    if (roll < 92) return Digits();
    return Bracketed();
  }

  std::string Second() {
    // Nouns take two of the six cases, so a third of the second parts; places, persons, companies
    // and dates get a sixth each.
    switch (Below(6)) {
      case 0:
      case 1:
        return Pick(m_nouns);
      case 2:
        return Pick(m_places);
      case 3:
        return Person();
      case 4:
        return Company();
      default:
        return Date();
    }
  }

  std::string Suffix() {
    // Cases 0 to 12 add something; 13, 14 and 15 fall to the default, so 3 names in 16 have no
    // suffix. A new case takes its share from the default unless the range grows too.
    switch (Below(16)) {
      case 0:
        return "_" + Year();
      case 1:
        return "_" + Date();
      case 2:
        return "第" + std::to_string(1 + Below(9)) + "版";
      case 3:
        return "第" + std::to_string(1 + Below(30)) + "回";
      case 4:
        // No space before the bracket, unlike the " (2)" JapaneseNames adds to a clash, so the two
        // marks stay distinct.
        return "(" + std::to_string(1 + Below(9)) + ")";
      case 5:
        return "（" + FullWidth(std::to_string(1 + Below(9))) + "）";
      case 6:
        return "案";
      case 7:
        return "_v" + std::to_string(1 + Below(5));
      case 8:
        return "_最終";
      case 9:
        return "_修正版";
      case 10:
        return " - コピー";
      case 11:
        return "_final";
      case 12: {
        char number[8];
        // Pads to three digits, so 7 gives "_007"; five bytes with the null are enough for every
        // value.
        std::snprintf(number, sizeof number, "_%03u", Below(1000));
        return number;
      }
      default:
        return "";
    }
  }

  // Every draw goes through this one generator, by way of Below.
  std::mt19937 m_random;
  // Filled once by the constructor and only read from then on.
  std::vector<std::string> m_places, m_surnames, m_given, m_stems, m_trades, m_nouns, m_hiragana, m_katakana,
      m_latin, m_bracketWords, m_extensions;
};

}  // namespace

// Returns exactly count names, all different, in the order they were made; zero gives an empty
// list.
std::vector<std::string> JapaneseNames(int count, uint32_t seed) {
  NameMaker maker(seed);
  std::unordered_set<std::string> taken;
  // Room for twice the count keeps the set from rehashing while it fills.
  taken.reserve(static_cast<size_t>(count) * 2);
  std::vector<std::string> names;
  names.reserve(static_cast<size_t>(count));
  while (static_cast<int>(names.size()) < count) {
    std::string name = maker.Name();
    // A name made twice is told apart as a copy would be.
    const std::string made = name;
    // insert both tests and claims the name, so the loop ends as soon as a free one is stored. If
    // 日記.pdf and 日記 (2).pdf are taken, a further 日記.pdf tries (2), fails, and settles on (3).
    for (int copy = 2; !taken.insert(name).second; ++copy) {
      // Starting again from the name as made keeps the numbers from piling up as " (3) (2)".
      name = made;
      // The last dot is the extension's, as the lists above bring no dot after it. A name without
      // a dot would make insert throw.
      name.insert(name.rfind('.'), " (" + std::to_string(copy) + ")");
    }
    // The set keeps its own copy, so the string can be moved out here.
    names.push_back(std::move(name));
  }
  return names;
}

bool BeginsWithKanji(std::string_view name) {
  // No UTF-8 character is longer than four bytes, so the first is complete. The cut may split the
  // second, as for 東京, where one byte of 京 is left, but only the front character is looked at.
  const std::u32string head = Decode(name.substr(0, 4));
  if (head.empty()) return false;
  const char32_t c = head.front();
  // 々 is U+3005, outside the ideograph blocks, and so is tested by itself. The ranges are
  // Extension A, the main block, the compatibility ideographs and the two supplementary
  // ideographic planes. 東, U+6771, falls in the second; kana, digits and brackets fall in none.
  return c == U'々' || (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) ||
         (c >= 0xF900 && c <= 0xFAFF) || (c >= 0x20000 && c <= 0x3FFFF);
}

}  // namespace zentabi::bench
