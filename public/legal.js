// The privacy policy and terms of service in English and Thai, and the two
// community links. A paragraph's {contact} stands for the contact words (a
// link when CONTACT is set); each document has it in exactly one paragraph.

// Invite link of the game's Discord server; empty hides the contact link and
// the title screen's Discord button.
export const CONTACT = '';

// Address of the support page; empty hides every support button.
export const SUPPORT = '';

// Date of the last change of the wording. Change it with the wording.
export const UPDATED = {
  en: '16 November 2026',
  th: '16 พฤศจิกายน 2569',
};

export const LEGAL = {
  en: {
    privacy: {
      title: 'Privacy policy',
      lead: 'Tarn Wick is a free online card game. This page says what we keep about you, why, and how to have it removed.',
      sections: [
        ['What we keep', [
          'If you play as a guest, nothing about you goes into the game’s database. Your browser keeps a random player code, your name and your settings, so that a refresh puts you back in your seat.',
          'If you sign in with Google or Discord, the game gets your e-mail address and an account id from them. It never sees or keeps your password.',
          'For a signed-in account we keep your player name and avatar, your crystals, the cards and items you own, your decks, your games, wins and achievements, your daily rewards and weekly missions, your friends and friend requests, your play streaks with friends, the players you met recently and the coupon codes you have used.',
        ]],
        ['What we use it for', [
          'To run the game: signing you in, saving your progress, matching you with other players, showing which friends are online and paying out rewards.',
          'To keep it fair: we note which accounts played each other, so that meeting the same players again and again earns less. For the same reason the game briefly compares players’ internet addresses during a game; it never stores or shows them.',
        ]],
        ['What other players see', [
          'Other players see your player name, avatar, showcase cards, achievements, games and wins. They never see your e-mail address.',
        ]],
        ['Who else handles it', [
          'Sign-in and account storage run on Supabase, and the game servers and this website are hosted by Cloudflare. When you sign in with Google or Discord, their own privacy policies apply to that step.',
          'We do not sell your data, show ads or use tracking cookies. If you open a private tester link and allow it, one small cookie marks your browser as a tester, and nothing else; you can turn it off at any time.',
        ]],
        ['Deleting your account', [
          'Profile → Delete account removes your login and everything stored with it, for good.',
        ]],
        ['Children', [
          'If you are under 13, ask a parent or guardian before you sign in.',
        ]],
        ['Questions and changes', [
          'For a question or a request about your data, reach us {contact}. When this policy changes, the date at the top of this page changes with it.',
        ]],
      ],
    },
    terms: {
      title: 'Terms of service',
      lead: 'By playing Tarn Wick you agree to these terms. They are short, so please read them.',
      sections: [
        ['The game', [
          'Tarn Wick is free to play. We may change, rebalance, pause or end any part of it at any time, including cards, prices, rewards and events.',
        ]],
        ['Crystals and items', [
          'Crystals and items have no money value and are never bought back or paid out. Balances gained by mistake or by breaking these terms may be corrected.',
          'There is no trading between players. Any deal made outside the game is at your own risk, and nothing lost in it is refunded or recovered.',
        ]],
        ['Playing fair', [
          'No cheating, no bots, no exploiting bugs and no farming rewards with several accounts.',
          'No harassment, hate or spam in names or chat, and choose a name that others can see without offence. If you find a bug, report it; don’t use it.',
        ]],
        ['Your account', [
          'You are responsible for your account. Accounts that break these terms may be suspended or removed. You can delete yours at any time from Profile.',
        ]],
        ['Coupons', [
          'A coupon code works once per account, until it expires or runs out, and only as described when it was given.',
        ]],
        ['No guarantees', [
          'The game is provided as it is, with no promise that it will always be available or free of errors. As far as the law allows, we are not liable for any losses that come from using it.',
        ]],
        ['Art and content', [
          'The card art, characters, music, name and logo of Tarn Wick belong to the game’s maker. You are welcome to share screenshots and clips of your games, but you may not copy, extract, resell or reuse the art, music or game files without written permission.',
        ]],
        ['Law and changes', [
          'These terms follow the laws of Thailand. When they change, the date at the top of this page changes too, and playing on means you accept them. For questions, reach us {contact}.',
        ]],
      ],
    },
    contactFallback: 'through the game\'s Discord server',
    updated: (d) => `Last updated ${d}`,
  },
  th: {
    privacy: {
      title: 'นโยบายความเป็นส่วนตัว',
      lead: 'Tarn Wick เป็นเกมการ์ดออนไลน์ที่เล่นฟรี หน้านี้บอกว่าเราเก็บอะไรเกี่ยวกับคุณไว้ เก็บไว้ทำไม และจะขอให้ลบได้อย่างไร',
      sections: [
        ['ข้อมูลที่เราเก็บ', [
          'ถ้าคุณเล่นโดยไม่ได้เข้าสู่ระบบ จะไม่มีข้อมูลของคุณอยู่ในฐานข้อมูลของเกมเลย เบราว์เซอร์ของคุณจะเก็บรหัสผู้เล่นแบบสุ่ม ชื่อ และการตั้งค่าไว้ เพื่อให้รีเฟรชหน้าแล้วกลับมานั่งที่เดิมได้',
          'ถ้าคุณเข้าสู่ระบบด้วย Google หรือ Discord เกมจะได้รับอีเมลและรหัสบัญชีของคุณจากบริการนั้น แต่จะไม่เห็นและไม่เก็บรหัสผ่านของคุณเลย',
          'สำหรับบัญชีที่เข้าสู่ระบบ เราเก็บชื่อผู้เล่นและอวาตาร์ คริสตัล การ์ดและไอเทมที่คุณมี เด็ค เกมที่เล่น จำนวนชนะและความสำเร็จ รางวัลรายวันและภารกิจรายสัปดาห์ เพื่อนและคำขอเป็นเพื่อน สตรีคกับเพื่อน ผู้เล่นที่เพิ่งเจอ และรหัสคูปองที่คุณใช้ไปแล้ว',
        ]],
        ['เราใช้ข้อมูลทำอะไร', [
          'เพื่อให้เกมทำงาน: เข้าสู่ระบบ บันทึกความคืบหน้า จับคู่ผู้เล่น แสดงว่าเพื่อนคนไหนออนไลน์อยู่ และมอบรางวัล',
          'เพื่อความยุติธรรม: เราจดไว้ว่าบัญชีไหนเคยเล่นด้วยกัน เพื่อให้การเจอผู้เล่นกลุ่มเดิมซ้ำ ๆ ได้รางวัลน้อยลง ด้วยเหตุผลเดียวกัน ระหว่างเกมเราจะเทียบที่อยู่อินเทอร์เน็ตของผู้เล่นเพียงชั่วครู่ โดยไม่เก็บไว้และไม่แสดงให้ใครเห็น',
        ]],
        ['สิ่งที่ผู้เล่นคนอื่นเห็น', [
          'ผู้เล่นคนอื่นเห็นชื่อผู้เล่น อวาตาร์ การ์ดในตู้โชว์ ความสำเร็จ จำนวนเกมและจำนวนชนะของคุณ แต่จะไม่เห็นอีเมลของคุณ',
        ]],
        ['ใครอีกบ้างที่ดูแลข้อมูล', [
          'การเข้าสู่ระบบและที่เก็บบัญชีทำงานบน Supabase ส่วนเซิร์ฟเวอร์เกมและเว็บไซต์นี้อยู่บน Cloudflare ถ้าคุณเข้าสู่ระบบด้วย Google หรือ Discord ขั้นตอนนั้นเป็นไปตามนโยบายความเป็นส่วนตัวของผู้ให้บริการนั้นเอง',
          'เราไม่ขายข้อมูลของคุณ ไม่มีโฆษณา และไม่ใช้คุกกี้ติดตาม ถ้าคุณเปิดลิงก์ทดสอบส่วนตัวและกดอนุญาต จะมีคุกกี้เล็ก ๆ หนึ่งตัวที่บอกเพียงว่าเบราว์เซอร์นี้เป็นของผู้ทดสอบ และคุณปิดได้ทุกเมื่อ',
        ]],
        ['การลบบัญชี', [
          'โปรไฟล์ → ลบบัญชี จะลบการเข้าสู่ระบบและทุกอย่างที่เก็บไว้กับบัญชีนั้นอย่างถาวร',
        ]],
        ['เด็ก', [
          'ถ้าคุณอายุต่ำกว่า 13 ปี ให้ขออนุญาตพ่อแม่หรือผู้ปกครองก่อนเข้าสู่ระบบ',
        ]],
        ['คำถามและการเปลี่ยนแปลง', [
          'หากมีคำถามหรือคำขอเกี่ยวกับข้อมูลของคุณ ติดต่อเราได้{contact} เมื่อนโยบายนี้เปลี่ยน วันที่ด้านบนของหน้านี้ก็จะเปลี่ยนตามไปด้วย',
        ]],
      ],
    },
    terms: {
      title: 'ข้อกำหนดการให้บริการ',
      lead: 'การเล่น Tarn Wick ถือว่าคุณยอมรับข้อกำหนดเหล่านี้ ข้อกำหนดสั้นนิดเดียว โปรดอ่านให้จบ',
      sections: [
        ['ตัวเกม', [
          'Tarn Wick เล่นได้ฟรี เราอาจเปลี่ยนแปลง ปรับสมดุล หยุดชั่วคราว หรือยุติส่วนใดของเกมก็ได้ทุกเมื่อ รวมถึงการ์ด ราคา รางวัล และกิจกรรม',
        ]],
        ['คริสตัลและไอเทม', [
          'คริสตัลและไอเทมไม่มีมูลค่าเป็นเงิน ไม่มีการรับซื้อคืนหรือจ่ายออกเป็นเงิน และยอดที่ได้มาจากความผิดพลาดหรือจากการทำผิดข้อกำหนดอาจถูกแก้ไข',
          'ไม่มีการแลกเปลี่ยนระหว่างผู้เล่น การตกลงใด ๆ นอกเกมเป็นความเสี่ยงของคุณเอง และสิ่งที่เสียไปจะไม่ได้รับคืนหรือกู้คืนให้',
        ]],
        ['เล่นอย่างยุติธรรม', [
          'ห้ามโกง ห้ามใช้บอท ห้ามใช้ประโยชน์จากบั๊ก และห้ามฟาร์มรางวัลด้วยหลายบัญชี',
          'ห้ามคุกคาม แสดงความเกลียดชัง หรือสแปมในชื่อหรือแชท และตั้งชื่อที่คนอื่นเห็นแล้วไม่ขุ่นเคือง ถ้าเจอบั๊กให้แจ้งเรา อย่านำไปใช้',
        ]],
        ['บัญชีของคุณ', [
          'คุณต้องรับผิดชอบบัญชีของคุณเอง บัญชีที่ทำผิดข้อกำหนดอาจถูกระงับหรือลบ และคุณลบบัญชีของตัวเองได้ทุกเมื่อจากหน้าโปรไฟล์',
        ]],
        ['คูปอง', [
          'รหัสคูปองใช้ได้ครั้งเดียวต่อบัญชี จนกว่าจะหมดอายุหรือหมดจำนวน และใช้ได้ตามที่ระบุไว้ตอนแจกเท่านั้น',
        ]],
        ['ไม่มีการรับประกัน', [
          'เกมนี้ให้บริการตามสภาพที่เป็นอยู่ โดยไม่รับประกันว่าจะพร้อมใช้งานตลอดเวลาหรือไม่มีข้อผิดพลาด และเท่าที่กฎหมายอนุญาต เราไม่รับผิดชอบต่อความเสียหายใด ๆ จากการใช้งาน',
        ]],
        ['ภาพและเนื้อหา', [
          'ภาพการ์ด ตัวละคร เพลง ชื่อ และโลโก้ของ Tarn Wick เป็นของผู้สร้างเกม คุณแชร์ภาพหน้าจอและคลิปจากเกมของคุณได้ แต่ห้ามคัดลอก ดึงออก ขายต่อ หรือนำภาพ เพลง หรือไฟล์ของเกมไปใช้ซ้ำโดยไม่ได้รับอนุญาตเป็นลายลักษณ์อักษร',
        ]],
        ['กฎหมายและการเปลี่ยนแปลง', [
          'ข้อกำหนดนี้อยู่ภายใต้กฎหมายของประเทศไทย เมื่อข้อกำหนดเปลี่ยน วันที่ด้านบนของหน้านี้จะเปลี่ยนด้วย และการเล่นต่อถือว่าคุณยอมรับข้อกำหนดนั้น หากมีคำถาม ติดต่อเราได้{contact}',
        ]],
      ],
    },
    contactFallback: 'ผ่านเซิร์ฟเวอร์ Discord ของเกม',
    updated: (d) => `อัปเดตล่าสุด ${d}`,
  },
};
